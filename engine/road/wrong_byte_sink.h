// For the test of the output check only (the norvo_wrongbyte program): a
// sink that changes what passes through it as a faulty conversion might.
// By default the first lower-case letter behind the first line end is made
// upper case. NORVO_WRONG_AFTER=TEXT puts that letter behind the first TEXT
// instead (inside a counted stream's body, say); NORVO_WRONG_COUNT=+1 or -1
// changes the first count behind "/Length " by one and nothing else;
// NORVO_WRONG_JOIN=TEXT makes the first CR LF behind TEXT two blanks, which
// read alike but join two lines into one.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/bytes/byte_sink.h"

class WrongByteSink final : public ByteSink {
public:
    explicit WrongByteSink(ByteSink& sink) : sink_(sink)
    {
        const char* after = std::getenv("NORVO_WRONG_AFTER");
        const char* count = std::getenv("NORVO_WRONG_COUNT");
        const char* join = std::getenv("NORVO_WRONG_JOIN");
        if (count != nullptr) {
            count_delta_ = std::atoi(count);
            after_ = "/Length ";
        } else if (join != nullptr && *join != '\0') {
            join_ = true;
            after_ = join;
        } else if (after != nullptr && *after != '\0') {
            after_ = after;
        }
    }

    void write_bytes(const char* from, uint16_t n) override
    {
        if (changed_) {
            sink_.write_bytes(from, n);
            return;
        }
        std::vector<char> bytes(from, from + n);
        for (size_t i = 0; i < bytes.size() && !changed_; ++i) {
            if (matched_ < after_.size()) {
                matched_ = bytes[i] == after_[matched_] ? matched_ + 1 : (bytes[i] == after_[0] ? 1 : 0);
            } else if (count_delta_ != 0) {
                change_count(bytes, i);
            } else if (join_) {
                join_line(bytes, i);
            } else if (bytes[i] >= 'a' && bytes[i] <= 'z') {
                bytes[i] = static_cast<char>(bytes[i] - 'a' + 'A');
                changed_ = true;
            }
        }
        sink_.write_bytes(bytes.data(), n);
    }
    bool good() const override { return sink_.good(); }
    int error() const override { return sink_.error(); }
    bool finish() override { return sink_.finish(); }

private:
    // The count at bytes[at] (its digits and the blanks behind them, all in
    // this piece) written again with count_delta_ added, in the same width
    // (or left as it is where the number no longer fits there).
    void change_count(std::vector<char>& bytes, size_t at)
    {
        size_t digits = at;
        while (digits < bytes.size() && bytes[digits] >= '0' && bytes[digits] <= '9') ++digits;
        size_t width = digits;
        while (width < bytes.size() && bytes[width] == ' ') ++width;
        if (digits == at) {
            // "/Length " in code, not before a count: looked for again.
            matched_ = 0;
            return;
        }
        changed_ = true;
        const long value = std::stol(std::string(bytes.begin() + static_cast<long>(at),
                                                 bytes.begin() + static_cast<long>(digits)));
        std::string field = std::to_string(value + count_delta_);
        if (field.size() > width - at) return;
        field.append(width - at - field.size(), ' ');
        for (size_t k = 0; k < field.size(); ++k) bytes[at + k] = field[k];
    }

    // A CR LF at bytes[at] (both in this piece) made two blanks.
    void join_line(std::vector<char>& bytes, size_t at)
    {
        if (bytes[at] != '\r' || at + 1 == bytes.size() || bytes[at + 1] != '\n') return;
        bytes[at] = ' ';
        bytes[at + 1] = ' ';
        changed_ = true;
    }

    ByteSink& sink_;
    std::string after_ = "\n";
    bool join_ = false;
    size_t matched_ = 0;
    int count_delta_ = 0;
    bool changed_ = false;
};

// The sink a conversion of the road or the filter writes into, named name:
// sink itself, but a WrongByteSink over it in the program that tests the
// output check (built with NORVO_WRONG_BYTE).
#ifdef NORVO_WRONG_BYTE
#define CONVERSION_SINK(name, sink) WrongByteSink name(sink)
#else
#define CONVERSION_SINK(name, sink) ByteSink& name = sink
#endif
