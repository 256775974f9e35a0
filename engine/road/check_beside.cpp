// A file longer than checked_here starts a thread for its check (some tens
// of microseconds, against the milliseconds such a file takes) and ends
// it with the file, so that no thread outlives the conversion it serves.
#include "engine/road/check_beside.h"

#include <system_error>

#include "engine/road/check_worker.h"

CheckBeside::CheckBeside(size_t line_length) : check_(line_length) {}

CheckBeside::~CheckBeside()
{
    if (worker_ == nullptr) return;
    try {
        worker_->done(true);
    } catch (...) {
        // A check given up with its conversion: what it threw is moot.
    }
}

CheckWorker* CheckBeside::worker(size_t count)
{
    if (handed_on_) return worker_.get();
    fed_ += count;
    if (fed_ <= checked_here) return nullptr;
    handed_on_ = true;
    try {
        worker_ = std::make_unique<CheckWorker>();
        worker_->begin(check_);
    } catch (const std::system_error&) {
        worker_.reset();  // no thread: the check goes on here
    }
    return worker_.get();
}

void CheckBeside::input(const char* bytes, size_t count)
{
    if (CheckWorker* beside = worker(count)) beside->input(bytes, count);
    else check_.input(bytes, count);
}

void CheckBeside::output(const char* bytes, size_t count)
{
    if (CheckWorker* beside = worker(count)) beside->output(bytes, count);
    else check_.output(bytes, count);
}

void CheckBeside::data_begins(uint64_t output_offset, DataKind kind)
{
    if (worker_ != nullptr) worker_->mark(true, output_offset, kind);
    else check_.data_begins(output_offset, kind);
}

void CheckBeside::data_ends(uint64_t output_offset, DataKind kind)
{
    if (worker_ != nullptr) worker_->mark(false, output_offset, kind);
    else check_.data_ends(output_offset, kind);
}

Verdict CheckBeside::finish()
{
    if (worker_ != nullptr) {
        const std::unique_ptr<CheckWorker> beside = std::move(worker_);
        beside->done(false);
    }
    return check_.finish();
}
