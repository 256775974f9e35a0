// A thread beside a conversion thread that reads the output check's blocks
// and marks, so that the check of a file runs on another core while the
// conversion goes on. At most a few blocks wait, so that a conversion
// ahead of its check waits for it rather than holding more.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "check/check_feed.h"

class CheckWorker {
public:
    CheckWorker();
    ~CheckWorker();
    CheckWorker(const CheckWorker&) = delete;
    CheckWorker& operator=(const CheckWorker&) = delete;

    // The check that the next blocks and marks go to, until done. The
    // thread starts with the worker (std::system_error where the system
    // gives none) and ends with it.
    void begin(CheckFeed& check);
    void input(const char* bytes, size_t count) { push_pieces(Kind::input, bytes, count); }
    void output(const char* bytes, size_t count) { push_pieces(Kind::output, bytes, count); }
    void mark(bool begins, uint64_t output_offset, DataKind kind);
    // Waits until the check has taken everything handed on (drop: has
    // dropped what it had not taken yet); the check is the caller's again.
    // What the check threw on the worker (memory that ran out) is thrown
    // here, on the conversion's thread.
    void done(bool drop);

    // Blocks waiting at most, of at most 64 KiB each (more is handed on in
    // pieces of that size). Each thread that waits for the other is woken
    // only once half of them wait or are free again (or the check is to
    // end), so that neither wakes for every block.
    static constexpr size_t most_waiting = 8;
    static constexpr size_t block_size = 64 * 1024;
    static constexpr size_t wake_at = most_waiting / 2;

private:
    enum class Kind : uint8_t { input, output, begins, ends };
    struct Event {
        Kind kind;
        std::vector<char> bytes;
        uint64_t offset = 0;
        DataKind data = DataKind::lines;
    };

    void push_pieces(Kind kind, const char* bytes, size_t count);
    void push(Kind kind, const char* bytes, size_t count);
    void run();
    void take(Event& event);

    std::mutex mutex_;
    std::condition_variable work_;  // the worker waits for events, the end
    std::condition_variable room_;  // the conversion waits for a block, for done
    std::deque<Event> events_;
    std::vector<std::vector<char>> free_;  // blocks read, to be filled again
    size_t blocks_ = 0;                    // blocks made so far
    CheckFeed* check_ = nullptr;
    std::exception_ptr failed_;
    bool taking_ = false;   // the worker is taking an event
    bool dropping_ = false;
    size_t blocks_waiting_ = 0;      // input and output events not yet taken
    bool waiting_ = false;           // the worker waits for work
    bool conversion_waits_ = false;  // the conversion waits for a block, or for done
    bool ending_ = false;            // done() waits: everything is to be taken now
    bool closing_ = false;
    std::thread thread_;
};
