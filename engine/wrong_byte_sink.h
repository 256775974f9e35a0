// For the test of the output check only (the norvo_wrongbyte program): a
// sink that changes one byte of what passes through it, the first
// lower-case letter behind the first line end, into upper case, as a
// faulty conversion might.
#pragma once

#include <cstdint>
#include <vector>

#include "files/byte_sink.h"

class WrongByteSink final : public ByteSink {
public:
    explicit WrongByteSink(ByteSink& sink) : sink_(sink) {}

    void write_bytes(const char* from, uint16_t n) override
    {
        if (changed_) {
            sink_.write_bytes(from, n);
            return;
        }
        std::vector<char> bytes(from, from + n);
        for (char& c : bytes) {
            if (!past_line_end_) {
                past_line_end_ = c == '\n';
            } else if (c >= 'a' && c <= 'z' && !changed_) {
                c = static_cast<char>(c - 'a' + 'A');
                changed_ = true;
            }
        }
        sink_.write_bytes(bytes.data(), n);
    }
    bool good() const override { return sink_.good(); }
    int error() const override { return sink_.error(); }
    bool finish() override { return sink_.finish(); }

private:
    ByteSink& sink_;
    bool past_line_end_ = false;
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
