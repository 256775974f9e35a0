// A ByteSink that holds a whole output until the conversion that writes it
// has ended well: in memory up to a bound, then in a temporary file without
// a name; it goes to its real sink only when asked, so that a filter whose
// input is given up writes nothing at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/bytes/byte_sink.h"
#include "host/output_file.h"

class HeldSink final : public ByteSink {
public:
    // What memory holds before the rest goes to the temporary file.
    static constexpr size_t memory_bound = 32u << 20;

    // dir: where the temporary file is made once memory is full.
    explicit HeldSink(const std::string& dir, size_t bound = memory_bound);
    // Where temporary files go: $TMPDIR, else /tmp.
    static std::string temporary_dir();
    HeldSink(const HeldSink&) = delete;
    HeldSink& operator=(const HeldSink&) = delete;

    void write_bytes(const char* from, uint16_t n) override;
    void write_block(const char* from, size_t n) override;
    // False once the temporary file could not be made or written.
    bool good() const override { return error_ == 0; }
    int error() const override { return error_; }
    // Writes out what the temporary file's buffer holds; nothing goes to
    // the real sink.
    bool finish() override;

    // How it ended when write_to was asked.
    enum class Delivery { done, read_failed, write_failed };
    // Everything held, from its first byte, into out, then out finished;
    // it may be asked again (each time the whole output). read_failed, with
    // error(), when the temporary file could not be read back;
    // write_failed, with out's error, when out did not take it.
    Delivery write_to(ByteSink& out);

    uint64_t size() const { return size_; }
    // Whether the output outgrew memory and went to the temporary file.
    bool spilled() const { return spill_ != nullptr; }

private:
    void hold(const char* from, size_t n);
    void spill();

    std::string dir_;
    size_t bound_;
    std::vector<std::unique_ptr<char[]>> chunks_;
    size_t last_used_ = 0;  // bytes of the last chunk in use
    uint64_t size_ = 0;
    std::unique_ptr<OutputFile> spill_;
    int error_ = 0;
};
