// Files converted side by side (-j N): worker threads do each file's own
// work, while the thread that hands the names in, in their order, does all
// that belongs to the run: the look at the outputs written, the questions,
// the commits, and every line the console shows, so that the run reads and
// ends as if the files had been converted one after another.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "engine/convert/convert.h"
#include "engine/core/reporter.h"
#include "engine/core/settings.h"
#include "engine/road/free_names.h"
#include "engine/road/process_file.h"
#include "engine/road/run_outputs.h"
#include "files/link_names.h"

class ParallelWalk {
public:
    // Told each file's outcome in the names' order, on the calling thread;
    // false ends the run (a write error, the console failed).
    using Done = std::function<bool(Outcome)>;

    // The most jobs a run takes.
    static constexpr unsigned most_jobs = 128;

    // Starts up to jobs workers: fewer where the system starts no more
    // threads, and with none the calling thread converts each file itself.
    ParallelWalk(const Settings& settings, Reporter& console, RunOutputs& written,
                 unsigned jobs, Done done);
    // finish(), if it has not been called.
    ~ParallelWalk();
    ParallelWalk(const ParallelWalk&) = delete;
    ParallelWalk& operator=(const ParallelWalk&) = delete;

    // The next name of the run (a host path); false once the run has ended.
    bool add(const char* name, Named named);
    // How many workers there are.
    size_t workers() const { return workers_.size(); }
    // Every file handed in so far is done and shown, so that what the caller
    // writes next stands after them; false once the run has ended.
    bool settle_all();
    // The files handed in are done and shown, or abandoned when the run
    // ended; the workers have stopped.
    void finish();

private:
    struct Job;
    void work();
    void convert(Job& job);
    void take_road(Job& job);
    bool take_room(Job& job);
    bool may_begin(const Job& job, size_t held) const;
    void wake_nearest();
    void give_back_room(Job& job);
    bool wait_for_descriptor(Job& job);
    bool set_aside_behind();
    void let_go(Job& job);
    void held_after_work(Job& job);
    void room_changed();
    bool is_front(const Job& job) const;
    bool leads_to_an_output(const Job& job);
    bool convert_here(const char* name, Named named);
    void publish();
    bool settle_front();
    Outcome settle(Job& job);
    void settle_ready();
    void wait_moved(Job& job);
    void moved(Job& job);
    bool wait_for(Job& job);
    Answer ask_in_place(Job& job, const Message& question);
    void abandon_all();

    const Settings& settings_;
    Reporter& console_;
    RunOutputs& written_;
    Done done_;
    size_t most_in_flight_ = 0;

    // The work, handed to the workers a few files at a time, so that a file
    // costs no wake-up of its own. A file's state is an atomic; the caller
    // sleeps only when the file in front is not done, and says so, so that
    // a worker wakes it only then.
    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable job_moved_;  // the caller waits on it, alone
    std::condition_variable answered_;   // workers wait for their answers
    std::deque<Job*> work_;         // guarded by mutex_
    unsigned idle_workers_ = 0;     // guarded by mutex_
    bool closing_ = false;          // guarded by mutex_: the workers are to stop
    std::atomic<Job*> waited_for_{nullptr};
    std::atomic<bool> ended_{false};  // the run ended: nothing more is begun
    FreeNames free_names_;            // the workers

    // The files that hold descriptors (from their beginning until their
    // temporary files are committed or gone): at most most_holding_ begin,
    // but the file in front always may, since nothing behind it gives its
    // own back before its turn; none while a file waits for a descriptor.
    // A worker waits for room on its file's own condition (room_queue_
    // says whose), or for a descriptor that another file gives back on
    // descriptor_waited_.
    std::atomic<size_t> most_holding_{1};  // lowered when a descriptor cannot be had
    std::atomic<size_t> holding_{0};
    std::atomic<uint64_t> given_back_{0};  // how often a file gave its room back
    std::atomic<uint64_t> roads_ended_{0};  // how often a worker's road ended
    std::atomic<uint64_t> front_{0};       // the number of the file in front
    std::atomic<unsigned> converting_{0};  // files on a worker's road now
    std::atomic<int> descriptor_waiters_{0};
    std::atomic<int> room_waiters_{0};
    std::condition_variable descriptor_waited_;
    std::vector<Job*> room_queue_;  // guarded by mutex_: waiting for room
    std::vector<Job*> held_done_;   // guarded by mutex_: done, a descriptor still held

    // The caller's own: the files handed in and not yet shown, in order,
    // those not yet handed to the workers, and the outputs in flight.
    std::deque<std::unique_ptr<Job>> order_;
    std::vector<Job*> unpublished_;
    std::unordered_set<std::string> outputs_in_flight_;
    std::string outputs_dir_;  // the directory the outputs go into
    LinkNames link_names_;     // which inputs may be links
    uint64_t next_number_ = 0;
    std::vector<std::thread> workers_;
    bool finished_ = false;
};
