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

class ParallelWalk {
public:
    // Told each file's outcome in the names' order, on the calling thread;
    // false ends the run (a write error, the console failed).
    using Done = std::function<bool(Outcome)>;

    // The most jobs a run takes.
    static constexpr unsigned most_jobs = 128;

    ParallelWalk(const Settings& settings, Reporter& console, RunOutputs& written,
                 unsigned jobs, Done done);
    // finish(), if it has not been called.
    ~ParallelWalk();
    ParallelWalk(const ParallelWalk&) = delete;
    ParallelWalk& operator=(const ParallelWalk&) = delete;

    // The next name of the run (a host path); false once the run has ended.
    bool add(const char* name, Named named);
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
    void publish();
    bool settle_front();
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
    const size_t most_in_flight_;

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

    // The caller's own: the files handed in and not yet shown, in order,
    // those not yet handed to the workers, and the outputs in flight.
    std::deque<std::unique_ptr<Job>> order_;
    std::vector<Job*> unpublished_;
    std::unordered_set<std::string> outputs_in_flight_;
    std::vector<std::thread> workers_;
    bool finished_ = false;
};
