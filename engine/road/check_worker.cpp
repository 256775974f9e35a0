// The worker takes the events in the order they were handed on, outside
// the lock; the blocks go back to the conversion to be filled again.
#include "engine/road/check_worker.h"

#include <signal.h>

#include <algorithm>

CheckWorker::CheckWorker()
{
    // The worker takes no signal: the handler that removes the temporary
    // files runs on the program's own threads.
    sigset_t all, saved;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &saved);
    // A new thread inherits the signal mask of its creator, so the mask has to be set before this
    // line. run() uses the other members at once, which is why thread_ is declared last in the
    // class.
    thread_ = std::thread([this] { run(); });
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

CheckWorker::~CheckWorker()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock, so that the worker cannot miss it between testing its condition and
        // going to sleep.
        closing_ = true;
    }
    work_.notify_one();
    thread_.join();
}

void CheckWorker::begin(CheckFeed& check)
{
    std::lock_guard<std::mutex> lock(mutex_);
    check_ = &check;
    dropping_ = false;
}

void CheckWorker::push_pieces(Kind kind, const char* bytes, size_t count)
{
    // 150 KiB go on as pieces of 64, 64 and 22 KiB; a count of zero hands on nothing.
    for (size_t at = 0; at < count; at += block_size) push(kind, bytes + at, std::min(block_size, count - at));
}

void CheckWorker::push(Kind kind, const char* bytes, size_t count)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (free_.empty() && blocks_ == most_waiting) {
        conversion_waits_ = true;
        if (waiting_) work_.notify_one();
        // The worker signals once four blocks are free or no event is left, so the conversion
        // usually wakes to several blocks.
        room_.wait(lock, [this] { return !free_.empty(); });
        conversion_waits_ = false;
    }
    Event event{kind, {}, 0, DataKind::lines};
    if (!free_.empty()) {
        event.bytes = std::move(free_.back());
        free_.pop_back();
    } else {
        ++blocks_;
    }
    // The bytes are copied, so the caller may reuse its buffer on return; a block from free_
    // brings its old capacity along.
    event.bytes.assign(bytes, bytes + count);
    events_.push_back(std::move(event));
    ++blocks_waiting_;
    if (waiting_ && blocks_waiting_ >= wake_at) work_.notify_one();
}

// A mark wakes no one: the blocks it comes before do.
void CheckWorker::mark(bool begins, uint64_t output_offset, DataKind kind)
{
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(Event{begins ? Kind::begins : Kind::ends, {}, output_offset, kind});
}

void CheckWorker::done(bool drop)
{
    std::unique_lock<std::mutex> lock(mutex_);
    dropping_ = drop;
    ending_ = true;
    conversion_waits_ = true;
    if (waiting_) work_.notify_one();
    // An empty queue is not enough: the last event may have left it and still be with the check,
    // which taking_ shows.
    room_.wait(lock, [this] { return events_.empty() && !taking_; });
    conversion_waits_ = false;
    ending_ = false;
    check_ = nullptr;
    if (failed_ == nullptr) return;
    const std::exception_ptr failed = failed_;
    failed_ = nullptr;
    std::rethrow_exception(failed);
}

void CheckWorker::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Once woken, the worker takes every event there is before it waits.
    bool draining = false;
    for (;;) {
        waiting_ = true;
        // Three waiting blocks let the worker sleep on, the fourth wakes it; draining then keeps
        // it going below four until the queue is empty.
        work_.wait(lock, [this, draining] {
            return closing_ ||
                   (!events_.empty() && (draining || ending_ || conversion_waits_ || blocks_waiting_ >= wake_at));
        });
        waiting_ = false;
        // With no events, only closing_ can have ended the wait.
        if (events_.empty()) return;
        draining = true;
        Event event = std::move(events_.front());
        events_.pop_front();
        if (event.kind == Kind::input || event.kind == Kind::output) --blocks_waiting_;
        taking_ = true;
        // After a failure events are still removed and their blocks freed, or a conversion waiting
        // for room would never wake.
        const bool drop = dropping_ || failed_ != nullptr;
        lock.unlock();
        std::exception_ptr failed;
        try {
            if (!drop) take(event);
        } catch (...) {
            failed = std::current_exception();
        }
        lock.lock();
        if (failed != nullptr) failed_ = failed;
        taking_ = false;
        // Marks carry no block; returning theirs would let free_ outgrow blocks_.
        if (event.kind == Kind::input || event.kind == Kind::output)
            free_.push_back(std::move(event.bytes));
        if (events_.empty()) draining = false;
        if (conversion_waits_ && (free_.size() >= wake_at || events_.empty())) room_.notify_one();
    }
}

// Runs without the lock: check_ stays put because done() clears it only once taking_ is false.
void CheckWorker::take(Event& event)
{
    switch (event.kind) {
    case Kind::input: check_->input(event.bytes.data(), event.bytes.size()); break;
    case Kind::output: check_->output(event.bytes.data(), event.bytes.size()); break;
    case Kind::begins: check_->data_begins(event.offset, event.data); break;
    case Kind::ends: check_->data_ends(event.offset, event.data); break;
    }
}
