// ParallelWalk: a ring of work for the workers, and the files in their
// order, each shown and committed once every file before it has been. A
// file's state and the ring's counts are atomics that are waited on, so
// that a file costs no lock and, while there is work, no wake-up.
#include "engine/road/parallel_walk.h"

#include <malloc.h>
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <system_error>

#include "engine/road/held_reporter.h"
#include "engine/road/process_file.h"
#include "files/followed_path.h"
#include "files/same_file.h"
#include "host/descriptor_room.h"
#include "host/exit_cleanup.h"
#include "host/held_room.h"

namespace {

// Files handed to the workers at once; as many times the jobs may be in
// flight, each with a temporary file for the cleanup to know of.
const size_t batch = 8;
static_assert(batch * ParallelWalk::most_jobs <= ExitCleanup::slots);
// How many times the caller looks at the file in front before it sleeps.
const int patience = 64;
// The memory one file's conversion may take, as much as a counted stream
// holds and more: a worker is started only where that much stays to be had
// beside its stack.
const size_t room_for_work = 32 << 20;

// How many files may hold descriptors at once: three for each worker, so
// that files converted ahead of their turn wait for it while the workers
// go on, and no more than the process may still open. A file holds its
// input and its temporary file while it is converted, then the temporary
// file alone; the commit takes one more for a moment.
size_t room_for(size_t workers)
{
    const size_t left = descriptors_left();
    const size_t spare = 4;
    const size_t within = left > spare ? (left - spare) / 2 : 1;
    return std::max<size_t>(1, std::min(3 * workers, within));
}

bool ends_with(const std::string& name, const char* end)
{
    const size_t n = std::strlen(end);
    return name.size() >= n && name.compare(name.size() - n, n, end) == 0;
}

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
    uint64_t number = 0;  // its place in the run's order
    // How it ended when its output was written earlier in the run.
    std::optional<Outcome> refused;
    bool holds_room = false;  // it counts among the files that hold descriptors
    std::exception_ptr failure;  // what its work threw
    std::condition_variable room;  // its worker waits on it for room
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
      outputs_dir_(settings.output_dir.empty() ? "." : settings.output_dir)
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
    // A thread the system will not start (too many processes, no memory
    // for its stack, none for its work besides) leaves the run with the
    // workers it has.
    HeldRoom room;
    try {
        for (unsigned i = 0; i < jobs && room.hold(room_for_work); ++i)
            workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    most_in_flight_ = batch * workers_.size();
    most_holding_.store(room_for(workers_.size()));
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
            if (!ended_.load(std::memory_order_acquire) && take_room(*job)) {
                convert(*job);
                held_after_work(*job);
            }
            job->state.store(Job::done);
            moved(*job);
        }
        lock.lock();
    }
}

// A file's own work, on a worker, taken again from its start where a
// descriptor could not be had, once another file gave one back.
void ParallelWalk::convert(Job& job)
{
    converting_.fetch_add(1);
    try {
        take_road(job);
        while (job.road->wanted_descriptor() && wait_for_descriptor(job)) {
            job.said.forget();
            take_road(job);
        }
    } catch (...) {
        // What the work threw (memory that ran out) is thrown again on the
        // caller's thread in the file's turn, where one job would meet it.
        job.failure = std::current_exception();
    }
    converting_.fetch_sub(1);
    roads_ended_.fetch_add(1);
    room_changed();
}

// A file whose road is over holds a descriptor still only while its
// temporary file waits for its turn; the walk knows it, so that it can be
// set aside should the file in front want one.
void ParallelWalk::held_after_work(Job& job)
{
    if (job.failure || !job.road->holds_descriptor()) {
        give_back_room(job);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    held_done_.push_back(&job);
}

// While the run's output names have been free, the output is linked in
// here, ahead of the file's turn (should the run end before it,
// abandon_all takes it away again), which no other thread waits for: a
// look at a new name would hold the output directory's lock, and each look
// kept the links made meanwhile waiting. An output whose name the look
// found free is linked in ahead too.
void ParallelWalk::take_road(Job& job)
{
    job.road.emplace(job.name.c_str(), job.names.named, settings_);
    if (free_names_.guess(settings_)) {
        if (job.road->convert_as_new(job.said, true)) {
            if (job.road->found_taken()) free_names_.taken();
            return;
        }
        free_names_.taken();
        job.said.forget();
        job.road.emplace(job.name.c_str(), job.names.named, settings_);
    }
    job.road->convert(job.said);
    job.road->place_if_free(job.said);
}

bool ParallelWalk::is_front(const Job& job) const { return job.number == front_.load(); }

// Room among the files that hold descriptors, or false when the run ended
// meanwhile.
bool ParallelWalk::take_room(Job& job)
{
    size_t held = holding_.load();
    while (may_begin(job, held)) {
        if (holding_.compare_exchange_weak(held, held + 1)) {
            job.holds_room = true;
            return true;
        }
    }
    std::unique_lock<std::mutex> lock(mutex_);
    room_waiters_.fetch_add(1);
    room_queue_.push_back(&job);
    for (;;) {
        if (ended_.load()) break;
        held = holding_.load();
        if (may_begin(job, held) && holding_.compare_exchange_strong(held, held + 1)) {
            job.holds_room = true;
            break;
        }
        job.room.wait(lock);
    }
    room_queue_.erase(std::find(room_queue_.begin(), room_queue_.end(), &job));
    room_waiters_.fetch_sub(1);
    // Room given back for several files at once goes to the next waiter too.
    wake_nearest();
    return job.holds_room;
}

// Whether job may begin while held files hold descriptors: the file in
// front always, another while there is room and no file waits for a
// descriptor.
bool ParallelWalk::may_begin(const Job& job, size_t held) const
{
    return is_front(job) || (held < most_holding_.load() && descriptor_waiters_.load() == 0);
}

void ParallelWalk::give_back_room(Job& job)
{
    if (!job.holds_room) return;
    job.holds_room = false;
    holding_.fetch_sub(1);
    given_back_.fetch_add(1);
    room_changed();
}

// Wakes the waiters that may go on now. (A waiter says so before it looks
// at the counts, which are changed before this looks: one of the two sees
// the other.)
void ParallelWalk::room_changed()
{
    if (room_waiters_.load() == 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    descriptor_waited_.notify_all();
    wake_nearest();
}

// With the mutex held: every file waiting for room once the run ended;
// else the one nearest the front (the file in front itself, where it
// waits), where it may begin. One at a time, so that room given back does
// not wake every worker.
void ParallelWalk::wake_nearest()
{
    if (room_queue_.empty()) return;
    if (ended_.load()) {
        for (Job* waiting : room_queue_) waiting->room.notify_one();
        return;
    }
    Job* nearest = *std::min_element(room_queue_.begin(), room_queue_.end(),
                                     [](const Job* a, const Job* b) { return a->number < b->number; });
    if (may_begin(*nearest, holding_.load())) nearest->room.notify_one();
}

// A file that could not have a descriptor waits until another file gives
// one back (its room, or the input of a road that ended) and tries again;
// no other file begins meanwhile. The file in front, once no other is
// being converted (all others that are begun wait too, or are done),
// waits for nobody: the files behind it that hold their temporary files
// set them aside, and it tries again; false where none did (nothing of the
// run holds a descriptor: one file after another would not have one
// either) or the run ended.
bool ParallelWalk::wait_for_descriptor(Job& job)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (ended_.load()) return false;
    const size_t held = holding_.load();
    most_holding_.store(held > 1 ? held - 1 : 1);
    const uint64_t given = given_back_.load();
    const uint64_t ended = roads_ended_.load();
    // This file works no more while it waits; the file in front may be
    // alone now.
    converting_.fetch_sub(1);
    descriptor_waiters_.fetch_add(1);
    room_waiters_.fetch_add(1);
    descriptor_waited_.notify_all();
    const auto alone_in_front = [this, &job] { return is_front(job) && converting_.load() == 0; };
    descriptor_waited_.wait(lock, [&] {
        return ended_.load() || given_back_.load() != given || roads_ended_.load() != ended ||
               alone_in_front();
    });
    const bool moved = given_back_.load() != given || roads_ended_.load() != ended;
    const bool alone = !moved && alone_in_front();
    room_waiters_.fetch_sub(1);
    descriptor_waiters_.fetch_sub(1);
    converting_.fetch_add(1);
    descriptor_waited_.notify_all();
    wake_nearest();
    if (ended_.load()) return false;
    return moved || (alone && set_aside_behind());
}

// The file's turn is over: the walk forgets that it held a descriptor, and
// its room is given back.
void ParallelWalk::let_go(Job& job)
{
    if (!job.holds_room) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_done_.erase(std::remove(held_done_.begin(), held_done_.end(), &job), held_done_.end());
    }
    give_back_room(job);
}

// The files done and waiting for their turn with a temporary file open
// close it, and give their room back; true when there was one. (Called
// with the mutex held, while the file in front is not done: no other
// thread touches their roads until its turn is over.)
bool ParallelWalk::set_aside_behind()
{
    if (held_done_.empty()) return false;
    for (Job* job : held_done_) {
        job->road->set_aside();
        job->holds_room = false;
        holding_.fetch_sub(1);
        given_back_.fetch_add(1);
    }
    held_done_.clear();
    wake_nearest();
    return !ended_.load();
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
    const Outcome outcome = settle(*job);
    let_go(*job);
    front_.store(job->number + 1);
    room_changed();
    if (done_(outcome)) return true;
    ended_.store(true);
    room_changed();
    return false;
}

// What a file said, its commit and its end lines, in its turn. Where its
// output's name turned out taken on the road that does not look first, the
// look and the question come before what its conversion said, as on the
// road that does.
Outcome ParallelWalk::settle(Job& job)
{
    if (job.failure) {
        ended_.store(true);
        room_changed();
        std::rethrow_exception(job.failure);
    }
    if (job.refused) {
        job.said.replay(console_);
        return *job.refused;
    }
    outputs_in_flight_.erase(job.names.output);
    if (job.road->found_taken()) {
        if (const std::optional<Outcome> refused = job.road->decide_taken(console_)) {
            job.said.forget();
            return *refused;
        }
    }
    job.said.replay(console_);
    return job.road->finish(console_, written_);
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

// Whether the file's input, its last name's links followed, names a file
// in the outputs' directory with the outputs' extension: one that this
// run may write, before the file's turn or after it.
bool ParallelWalk::leads_to_an_output(const Job& job)
{
    const bool link = link_names_.may_be_link(directory_part(job.name), last_name(job.name));
    const std::string place = link ? followed_path(job.name) : job.name;
    return ends_with(last_name(place), settings_.out_ext.str()) &&
           same_file(directory_part(place).c_str(), outputs_dir_.c_str());
}

// Without a worker, the file's whole road on this thread, as with one job.
bool ParallelWalk::convert_here(const char* name, Named named)
{
    String path(name);
    if (done_(process_file(&path, named, settings_, console_, written_, &free_names_))) return true;
    ended_.store(true);
    return false;
}

bool ParallelWalk::add(const char* name, Named named)
{
    if (ended_.load()) return false;
    if (workers_.empty()) return convert_here(name, named);
    auto job = std::make_unique<Job>(name, named, settings_, *this);
    // A file whose output is the output of a file still in flight waits for
    // that one, as it would one file after another.
    while (outputs_in_flight_.count(job->names.output) != 0) {
        if (!settle_front()) return false;
    }
    // A file whose input may be an output of this run (through any link)
    // goes alone: after every file before it is shown and committed, and
    // before any file after it is begun, so that it finds there what it
    // would find one file after another.
    const bool alone = leads_to_an_output(*job);
    if (alone && !settle_all()) return false;
    settle_ready();
    while (order_.size() >= most_in_flight_) {
        if (!settle_front()) return false;
    }
    if (ended_.load()) return false;
    job->number = next_number_++;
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
    if (alone) return settle_all();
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
        let_go(job);
        order_.pop_front();
    }
}

// The workers are stopped whatever a file's turn threw, which is thrown on
// once they are.
void ParallelWalk::finish()
{
    if (finished_) return;
    finished_ = true;
    std::exception_ptr failure;
    try {
        settle_all();
    } catch (...) {
        failure = std::current_exception();
    }
    abandon_all();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    work_ready_.notify_all();
    for (std::thread& t : workers_) t.join();
    if (failure) std::rethrow_exception(failure);
}
