// The output check of one conversion, beside it: the first blocks are
// checked on the conversion's own thread as they come (a small file costs
// no other thread); from there on they go to a CheckWorker of its own,
// which checks them on another core while the conversion goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "check/check_feed.h"
#include "check/reading_check.h"

class CheckWorker;

class CheckBeside final : public CheckFeed {
public:
    explicit CheckBeside(size_t line_length);
    // A conversion that ended before finish(): what the worker has not
    // checked yet is dropped.
    ~CheckBeside() override;
    CheckBeside(const CheckBeside&) = delete;
    CheckBeside& operator=(const CheckBeside&) = delete;

    void input(const char* bytes, size_t count) override;
    void output(const char* bytes, size_t count) override;
    void data_begins(uint64_t output_offset, DataKind kind) override;
    void data_ends(uint64_t output_offset, DataKind kind) override;
    // Both sides are whole: waits for the worker, then the verdict.
    Verdict finish();

    // Bytes checked here before the rest goes to the worker.
    static constexpr size_t checked_here = 256 * 1024;

private:
    // The worker, once more than checked_here bytes have come; null before,
    // and where the system gives no thread.
    CheckWorker* worker(size_t count);

    ReadingCheck check_;
    size_t fed_ = 0;
    bool handed_on_ = false;
    std::unique_ptr<CheckWorker> worker_;
};
