/*
 * Counts the lines of changed files on a thread per job and lets polls look up what is finished.
 * start fills the job before its thread exists; run then publishes the counts of one run of files
 * at a time under the job's lock_ and wakes the waiters. A process-wide list shares ownership of
 * the jobs, so that they can be stopped or waited for together. Where two locks are held at once,
 * the job's own is the inner one, under hold_lock or the list's lock.
 */
#include "working_tree/unstaged_counts_job.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <span>
#include <system_error>
#include <utility>

namespace vellumark {
namespace {

namespace fs = std::filesystem;

// Files per run: each run opens the repository and its index again, so a run must be long
// enough to make that small, and short enough that a poll's deadline finds a good share done.
// The first runs are shorter, for the poll that waits for them.
constexpr std::size_t kFirstFilesPerRun = 250;
constexpr std::size_t kMostFilesPerRun = 1'000;
// Below the poll's own threads and git's status, which the reply waits for first.
constexpr int kJobNiceness = 10;

std::mutex hold_lock;
std::condition_variable hold_changed;
bool jobs_held = false;

class JobList {
 public:
  // Runs when the static in job_list is destroyed at exit, so that no listed job's thread outlives
  // the list.
  ~JobList() { stop_all(); }

  void add(std::shared_ptr<UnstagedCountsJob> job) {
    // Declared outside the locked scope: dropping the last reference runs the job's destructor,
    // which joins its thread, and that should not happen under the list's lock.
    std::vector<std::shared_ptr<UnstagedCountsJob>> finished;
    {
      std::lock_guard guard(lock_);
      // Done jobs leave the list; whoever still holds one keeps its counts.
      auto [first, last] = std::ranges::partition(
          jobs_, [](const std::shared_ptr<UnstagedCountsJob>& held) { return !held->done(); });
      finished.assign(std::make_move_iterator(first), std::make_move_iterator(last));
      jobs_.erase(first, last);
      jobs_.push_back(std::move(job));
    }
  }

  std::vector<std::shared_ptr<UnstagedCountsJob>> all() {
    // A copy, so that the caller can wait on the jobs without holding the list's lock.
    std::lock_guard guard(lock_);
    return jobs_;
  }

  std::vector<std::shared_ptr<UnstagedCountsJob>> take_all() {
    std::lock_guard guard(lock_);
    return std::exchange(jobs_, {});
  }

  void stop_all() {
    // The list is emptied first and its lock released, so add is not blocked while the threads are
    // joined. Jobs are stopped in turn: a later one goes on counting until its turn comes.
    for (const std::shared_ptr<UnstagedCountsJob>& job : take_all()) job->stop();
  }

 private:
  std::mutex lock_;
  std::vector<std::shared_ptr<UnstagedCountsJob>> jobs_;
};

JobList& job_list() {
  static JobList jobs;
  return jobs;
}

}  // namespace

struct UnstagedCountsJob::Source {
  fs::path repository;
  fs::path worktree_root;
  std::vector<StatOfFile> stats;  // one per request
  std::shared_ptr<const AskedAttributes> known;
};

UnstagedCountsJob::UnstagedCountsJob(std::unique_ptr<Source> source) : source_(std::move(source)) {}

UnstagedCountsJob::~UnstagedCountsJob() { stop(); }

std::shared_ptr<UnstagedCountsJob> UnstagedCountsJob::start(
    const fs::path& repository, const fs::path& worktree_root,
    std::vector<UnstagedCountRequest> requests, std::vector<StatOfFile> stats,
    std::shared_ptr<const AskedAttributes> known) {
  auto source = std::make_unique<Source>();
  source->repository = repository;
  source->worktree_root = worktree_root;
  source->stats = std::move(stats);
  source->known = std::move(known);
  std::shared_ptr<UnstagedCountsJob> job(new UnstagedCountsJob(std::move(source)));
  job->requests_ = std::move(requests);
  job->asked_at_.reserve(job->requests_.size());
  // A path asked for twice keeps its first place, as emplace does not overwrite.
  for (std::size_t i = 0; i < job->requests_.size(); ++i)
    job->asked_at_.emplace(job->requests_[i].path, i);
  // Lets attributes() answer with what was known already before the first run is done.
  job->counts_.attributes = job->source_->known;
  try {
    // The thread gets a plain pointer: a shared one would keep the job alive until it had
    // finished. The pointer stays valid because the destructor joins the thread. On Linux,
    // setpriority with a thread's id lowers that thread alone.
    job->thread_ = std::thread([job = job.get()] {
      (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kJobNiceness);
      job->run();
    });
  } catch (const std::system_error&) {
    // No thread to be had: counted here, before the poll answers.
    job->run();
    // Not listed, since the job is done and has no thread to join.
    return job;
  }
  job_list().add(job);
  return job;
}

void UnstagedCountsJob::run() {
  const Source& source = *source_;
  {
    std::unique_lock held(hold_lock);
    // stopping_ is part of the condition so that a held job can still be stopped. The hold is
    // looked at once, before the first run, so it does not pause a job already counting.
    hold_changed.wait(held, [this] {
      std::lock_guard guard(lock_);
      return !jobs_held || stopping_;
    });
  }
  std::size_t per_run = kFirstFilesPerRun;
  // first moves on by the old size before the size doubles. For 2000 requests the runs are 0-250,
  // 250-750, 750-1750 and 1750-2000.
  for (std::size_t first = 0; first < requests_.size();
       first += per_run, per_run = std::min(per_run * 2, kMostFilesPerRun)) {
    std::shared_ptr<const AskedAttributes> known;
    {
      std::lock_guard guard(lock_);
      if (stopping_) break;
      // Passes on what earlier runs learned, so that git is not asked again about the same paths.
      known = counts_.attributes;
    }
    const std::size_t last = std::min(requests_.size(), first + per_run);
    std::span<const UnstagedCountRequest> run_of(requests_.data() + first, last - first);
    CountedUnstaged counted = count_unstaged_with_attributes(
        source.repository, source.worktree_root, run_of, std::move(known));
    {
      std::lock_guard guard(lock_);
      // counts is numbered within the run and stats over the whole job, hence first + a. A file
      // without a count gets no entry, which look_up reports as not asked.
      for (std::size_t a = 0; a < counted.counts.size(); ++a)
        if (counted.counts[a])
          counts_.counted.emplace(
              run_of[a].path,
              ChangedCount{run_of[a].index_object, source.stats[first + a], *counted.counts[a]});
      if (counted.attributes) counts_.attributes = std::move(counted.attributes);
      // Set under the same lock as the counts; otherwise look_up could take a file just counted
      // for one left to git.
      counted_through_ = last;
    }
    changed_.notify_all();
  }
  {
    std::lock_guard guard(lock_);
    // Set after a stop as well, so that waiters return and uncounted files are no longer pending.
    done_ = true;
  }
  changed_.notify_all();
}

bool UnstagedCountsJob::wait_until(std::optional<std::chrono::steady_clock::time_point> deadline) {
  std::unique_lock guard(lock_);
  if (!deadline) {
    changed_.wait(guard, [this] { return done_; });
    return true;
  }
  // When the deadline passes, this gives the state of done_ at that moment.
  return changed_.wait_until(guard, *deadline, [this] { return done_; });
}

bool UnstagedCountsJob::done() {
  std::lock_guard guard(lock_);
  return done_;
}

UnstagedCountsJob::Answer UnstagedCountsJob::look_up(const std::string& path,
                                                     const std::string& index_object,
                                                     const ChangedCount*& count) {
  std::lock_guard guard(lock_);
  count = nullptr;
  auto asked = asked_at_.find(path);
  // A path staged again since the job started has another index object, so its old count must not
  // be used.
  if (asked == asked_at_.end() || requests_[asked->second].index_object != index_object)
    return Answer::not_asked;
  if (auto found = counts_.counted.find(path); found != counts_.counted.end()) {
    count = &found->second;
    return Answer::counted;
  }
  // After a first run of 250 files, an uncounted file at place 249 is not asked and one at place
  // 250 is pending.
  return asked->second >= counted_through_ && !done_ ? Answer::pending : Answer::not_asked;
}

std::shared_ptr<const AskedAttributes> UnstagedCountsJob::attributes() {
  std::lock_guard guard(lock_);
  return counts_.attributes;
}

void UnstagedCountsJob::stop() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  { std::lock_guard held(hold_lock); }
  // The empty pass through hold_lock above keeps this wake-up from being lost: run tests stopping_
  // under that lock, so by now it has either seen the flag or is already waiting.
  hold_changed.notify_all();
  // Not joinable after an earlier stop, or when start counted without a thread. A thread cannot
  // join itself.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void stop_unstaged_counts_jobs() { job_list().stop_all(); }

// Covers the jobs listed at the time of the call. While a job is held, this does not return until
// it is released or stopped.
void wait_for_unstaged_counts_jobs() {
  for (const std::shared_ptr<UnstagedCountsJob>& job : job_list().all())
    job->wait_until(std::nullopt);
}

void hold_unstaged_counts_jobs(bool held) {
  {
    std::lock_guard guard(hold_lock);
    jobs_held = held;
  }
  hold_changed.notify_all();
}

}  // namespace vellumark
