#include "history/totals_ahead.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "history/history_open_walk.h"
#include "history/history_totals.h"
#include "history/history_totals_cache.h"
#include "history/library/history_read_candidate.h"

namespace vellumark {
namespace {

struct AheadJob {
  std::filesystem::path path;
  // The repository's caches: the job outlives the call that asked for it.
  std::shared_ptr<RepositoryCache> cache;
  std::vector<HistoryRoot> roots;
  std::uint64_t offset = 0;
  std::uint64_t page_size = 0;
  bool library = false;
};

// The page being counted: the roots, and the raw offset it starts at.
struct CountingPage {
  std::filesystem::path path;
  std::vector<HistoryRoot> roots;
  std::uint64_t offset = 0;
};

class AheadWorker {
 public:
  ~AheadWorker() {
    {
      std::lock_guard guard(lock_);
      closing_ = true;
      job_.reset();
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void ask(AheadJob job) {
    std::lock_guard guard(lock_);
    if (closing_) return;
    job_ = std::move(job);
    ++asked_;
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    changed_.notify_all();
  }

  void wait_for(const std::filesystem::path& path, std::span<const HistoryRoot> roots,
                std::uint64_t offset) {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] {
      return !counting_ || counting_->offset != offset || counting_->path != path ||
             !std::ranges::equal(counting_->roots, roots);
    });
  }

  void stop() {
    std::unique_lock guard(lock_);
    job_.reset();
    ++asked_;
    changed_.wait(guard, [&] { return !counting_; });
  }

 private:
  void run() {
    std::unique_lock guard(lock_);
    for (;;) {
      changed_.wait(guard, [&] { return closing_ || job_; });
      if (closing_) return;
      AheadJob job = std::move(*job_);
      job_.reset();
      const std::uint64_t asked = asked_;
      guard.unlock();
      count(job, asked);
      guard.lock();
    }
  }

  void count(const AheadJob& job, std::uint64_t asked) {
    // A repository whose totals cannot be kept gains nothing from a count ahead.
    if (!TotalsCacheSession::open(job.path, *job.cache)) return;
    std::optional<HistoryReadCandidate> candidate;
    bool opened = false;
    for (std::uint64_t page = 0; page < kPagesCountedAhead; ++page) {
      const std::uint64_t offset = job.offset + page * job.page_size;
      {
        std::lock_guard guard(lock_);
        if (closing_ || asked_ != asked) return;
        counting_ = CountingPage{job.path, job.roots, offset};
      }
      const bool more = count_page(job, offset, candidate, opened);
      {
        std::lock_guard guard(lock_);
        counting_.reset();
      }
      changed_.notify_all();
      if (!more) return;
    }
  }

  // False where nothing lies below the page, or its ids cannot be read.
  static bool count_page(const AheadJob& job, std::uint64_t offset,
                         std::optional<HistoryReadCandidate>& candidate, bool& opened) {
    // The walk the page below continues: the page asked next finds its ids read too.
    std::optional<Result<std::vector<std::string>>> ids =
        open_walk_ids(job.path, *job.cache, job.roots, offset, job.page_size);
    if (!ids || !*ids || (*ids)->empty()) return false;
    std::optional<TotalsCacheSession> cache = TotalsCacheSession::open(job.path, *job.cache);
    if (!cache) return false;
    std::vector<HistoryCommit> commits;
    for (std::string& id : **ids) {
      if (cache->find(id)) continue;
      HistoryCommit commit;  // the counts need only the id
      commit.id = std::move(id);
      commits.push_back(std::move(commit));
    }
    if (commits.empty()) return true;
    if (job.library && !opened) {
      opened = true;
      if (Result<HistoryReadCandidate> library = open_libgit2_history_candidate(job.path))
        candidate = std::move(*library);
    }
    // Only kept: the page reports its own failures when it counts what is missing.
    (void)fill_history_totals(job.path, *job.cache, commits, candidate ? &*candidate : nullptr);
    return true;
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::optional<AheadJob> job_;
  std::optional<CountingPage> counting_;
  std::uint64_t asked_ = 0;
  bool closing_ = false;
  std::thread thread_;
};

std::atomic<bool> ahead_on{false};

// One worker for the program: a count ahead serves the page shown, and a page of another
// repository asked for replaces it. What it counts goes into the repository's caches its job
// holds.
AheadWorker& worker() {
  static AheadWorker ahead;
  return ahead;
}

}  // namespace

void set_totals_ahead(bool on) { ahead_on = on; }

void count_totals_ahead(const CallContext& call, std::span<const HistoryRoot> roots,
                        std::uint64_t offset, std::uint64_t page_size, bool library) {
  if (!ahead_on || roots.empty() || page_size == 0) return;
  worker().ask(AheadJob{call.repository(), call.cache(),
                        std::vector<HistoryRoot>(roots.begin(), roots.end()), offset, page_size,
                        library});
}

void wait_for_totals_ahead(const std::filesystem::path& path, std::span<const HistoryRoot> roots,
                           std::uint64_t offset) {
  if (ahead_on) worker().wait_for(path, roots, offset);
}

void stop_totals_ahead() { worker().stop(); }

}  // namespace vellumark
