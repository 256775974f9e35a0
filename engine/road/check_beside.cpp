// Each thread that converts has one worker beside it, made for its first
// file longer than checked_here and kept for its later files, so that a
// run over many files starts one thread, not one a file.
#include "engine/road/check_beside.h"

#include <memory>
#include <system_error>

#include "engine/road/check_worker.h"

namespace {

// Null where the system gives no thread: the check then goes on here.
CheckWorker* this_threads_worker()
{
    thread_local std::unique_ptr<CheckWorker> worker;
    thread_local bool refused = false;
    if (!worker && !refused) {
        try {
            worker = std::make_unique<CheckWorker>();
        } catch (const std::system_error&) {
            refused = true;
        }
    }
    return worker.get();
}

}  // namespace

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
    if (worker_ != nullptr) return worker_;
    fed_ += count;
    if (fed_ <= checked_here) return nullptr;
    worker_ = this_threads_worker();
    if (worker_ != nullptr) worker_->begin(check_);
    else fed_ = 0;
    return worker_;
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
    CheckWorker* const beside = worker_;
    worker_ = nullptr;
    if (beside != nullptr) beside->done(false);
    return check_.finish();
}
