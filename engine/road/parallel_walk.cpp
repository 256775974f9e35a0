// ParallelWalk: a ring of work for the workers, and the files in their
// order, each shown and committed once every file before it has been. A
// file's state and the ring's counts are atomics that are waited on, so
// that a file costs no lock and, while there is work, no wake-up.
#include "engine/road/parallel_walk.h"

#include <malloc.h>
#include <signal.h>

#include <optional>

#include "engine/road/held_reporter.h"
#include "engine/road/process_file.h"
#include "host/exit_cleanup.h"

namespace {

// Files handed to the workers at once; as many times the jobs may be in
// flight, each with a temporary file for the cleanup to know of.
const size_t batch = 8;
static_assert(batch * ParallelWalk::most_jobs <= ExitCleanup::slots);
// How many times the caller looks at the file in front before it sleeps.
const int patience = 64;

}  // namespace

// A file of the run: its road, what it said, and where it stands.
struct ParallelWalk::Job {
    enum State : int { waiting, asking, answered, done };

    Job(const char* name_, Named named, const Settings& settings, ParallelWalk& walk)
        : name(name_),
          names(road_names(name_, named, settings)),
          said([this, &walk](const Message& question) { return walk.ask_in_place(*this, question); })
    {
    }

    // The road itself is made by the worker that takes the file, so that
    // the files waiting for a worker hold no blocks for their bytes.
    std::string name;
    RoadNames names;
    std::optional<FileRoad> road;
    // How it ended when its output was written earlier in the run.
    std::optional<Outcome> refused;
    HeldReporter said;
    std::atomic<int> state{waiting};
    const Message* question = nullptr;  // written before asking
    Answer answer;                   // written before answered
};

ParallelWalk::ParallelWalk(const Settings& settings, Reporter& console, RunOutputs& written,
                           unsigned jobs, Done done)
    : settings_(settings),
      console_(console),
      written_(written),
      done_(std::move(done)),
      most_in_flight_(batch * static_cast<size_t>(jobs))
{
    // Blocks freed on one thread after use on another are kept for the next
    // file rather than handed back to the system, each time a shoot-down of
    // every worker's address translations.
    ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
    // The workers take no signal: the handler that removes the temporary
    // files runs on this thread, while they go on with their system calls.
    sigset_t all, saved;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &saved);
    for (unsigned i = 0; i < jobs; ++i) workers_.emplace_back([this] { work(); });
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

ParallelWalk::~ParallelWalk() { finish(); }

void ParallelWalk::work()
{
    std::vector<Job*> mine;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (work_.empty()) {
            if (closing_) return;
            ++idle_workers_;
            work_ready_.wait(lock, [this] { return closing_ || !work_.empty(); });
            --idle_workers_;
            continue;
        }
        const size_t n = work_.size() < batch ? work_.size() : batch;
        mine.assign(work_.begin(), work_.begin() + static_cast<std::ptrdiff_t>(n));
        work_.erase(work_.begin(), work_.begin() + static_cast<std::ptrdiff_t>(n));
        lock.unlock();
        for (Job* job : mine) {
            if (!ended_.load(std::memory_order_acquire)) convert(*job);
            job->state.store(Job::done);
            moved(*job);
        }
        lock.lock();
    }
}

// A file's own work, on a worker. While the run's output names have been
// free, the output is linked in here, ahead of the file's turn (should the
// run end before it, abandon_all takes it away again), which no other
// thread waits for: a look at a new name would hold the output directory's
// lock, and each look kept the links made meanwhile waiting.
void ParallelWalk::convert(Job& job)
{
    job.road.emplace(job.name.c_str(), job.names.named, settings_);
    if (free_names_.guess(settings_)) {
        if (job.road->convert_as_new(job.said, true)) return;
        free_names_.taken();
        job.said.forget();
        job.road.emplace(job.name.c_str(), job.names.named, settings_);
    }
    job.road->convert(job.said);
}

// Wakes the caller when it sleeps on job. (It says so before it looks at
// the state once more, and the worker stores the state before it looks:
// one of the two sees the other.)
void ParallelWalk::moved(Job& job)
{
    if (waited_for_.load() != &job) return;
    std::lock_guard<std::mutex> lock(mutex_);
    job_moved_.notify_one();
}

void ParallelWalk::wait_moved(Job& job)
{
    // The file in front is mostly a few microseconds from done: looked at
    // again for a while before sleeping, which costs the caller a wake-up.
    for (int i = 0; i < patience; ++i) {
        const int was = job.state.load(std::memory_order_acquire);
        if (was == Job::done || was == Job::asking) return;
        std::this_thread::yield();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    waited_for_.store(&job);
    job_moved_.wait(lock, [&job] {
        const int now = job.state.load();
        return now == Job::done || now == Job::asking;
    });
    waited_for_.store(nullptr);
}

// The files gathered so far go to the workers; one idle worker is woken
// for each batch.
void ParallelWalk::publish()
{
    if (unpublished_.empty()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    work_.insert(work_.end(), unpublished_.begin(), unpublished_.end());
    const size_t batches = (unpublished_.size() + batch - 1) / batch;
    unpublished_.clear();
    for (size_t i = 0; i < batches && i < idle_workers_; ++i) work_ready_.notify_one();
}

// Called on a worker's thread: the question waits until the caller's
// thread has shown every earlier file and this file's lines so far, and
// asks it there, on the console, where the other questions are asked.
Answer ParallelWalk::ask_in_place(Job& job, const Message& question)
{
    std::unique_lock<std::mutex> lock(mutex_);
    job.question = &question;
    job.state.store(Job::asking);
    job_moved_.notify_one();
    answered_.wait(lock, [&job] { return job.state.load() == Job::answered; });
    job.state.store(Job::waiting);
    return job.answer;
}

// Waits until job is done, answering its questions meanwhile; false when
// the run ended first (its questions are then answered as at the end of
// the input, and nothing is shown).
bool ParallelWalk::wait_for(Job& job)
{
    publish();
    for (;;) {
        wait_moved(job);
        if (job.state.load(std::memory_order_acquire) == Job::done) return !ended_.load();
        Answer answer;
        if (!ended_.load()) {
            job.said.replay(console_);
            answer = console_.ask(*job.question);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        job.answer = std::move(answer);
        job.state.store(Job::answered);
        answered_.notify_all();
    }
}

// The file in front: waited for, shown, committed; false when the run ends.
bool ParallelWalk::settle_front()
{
    std::unique_ptr<Job> job = std::move(order_.front());
    order_.pop_front();
    if (!wait_for(*job)) {
        order_.push_front(std::move(job));
        return false;
    }
    job->said.replay(console_);
    Outcome outcome = job->refused.value_or(Outcome::not_converted);
    if (!job->refused) {
        outputs_in_flight_.erase(job->names.output);
        outcome = job->road->finish(console_, written_);
    }
    if (done_(outcome)) return true;
    ended_.store(true);
    return false;
}

// The files in front that are done already, so that their lines are not
// kept waiting.
void ParallelWalk::settle_ready()
{
    while (!order_.empty() && !ended_.load() &&
           order_.front()->state.load(std::memory_order_acquire) == Job::done) {
        if (!settle_front()) return;
    }
}

bool ParallelWalk::add(const char* name, Named named)
{
    if (ended_.load()) return false;
    auto job = std::make_unique<Job>(name, named, settings_, *this);
    // A file whose output, or whose input, is the output of a file still in
    // flight waits for that one, as it would one file after another.
    while (outputs_in_flight_.count(job->names.output) != 0 ||
           outputs_in_flight_.count(job->names.input) != 0) {
        if (!settle_front()) return false;
    }
    settle_ready();
    while (order_.size() >= most_in_flight_) {
        if (!settle_front()) return false;
    }
    if (ended_.load()) return false;
    job->refused = written_earlier(job->names.input.c_str(), job->names.output.c_str(),
                                   job->names.named, written_, job->said);
    if (job->refused) {
        job->state.store(Job::done);
        order_.push_back(std::move(job));
        return true;
    }
    outputs_in_flight_.insert(job->names.output);
    unpublished_.push_back(job.get());
    order_.push_back(std::move(job));
    if (unpublished_.size() >= batch) publish();
    return true;
}

bool ParallelWalk::settle_all()
{
    while (!order_.empty()) {
        if (!settle_front()) return false;
    }
    return !ended_.load();
}

// After the run ended: the files not begun are dropped, those being
// converted finish into their temporary files, which are then removed
// unseen, and outputs put in place ahead of their turn are taken away, as
// nothing after the file that ended the run is converted.
void ParallelWalk::abandon_all()
{
    while (!order_.empty()) {
        Job& job = *order_.front();
        wait_for(job);
        if (job.road) job.road->withdraw();
        order_.pop_front();
    }
}

void ParallelWalk::finish()
{
    if (finished_) return;
    finished_ = true;
    settle_all();
    abandon_all();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    work_ready_.notify_all();
    for (std::thread& t : workers_) t.join();
}
