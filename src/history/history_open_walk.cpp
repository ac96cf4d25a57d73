#include "history/history_open_walk.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_log.h"
#include "history/commit_index/commit_index_store.h"
#include "history/history_log_stream.h"
#include "history/history_record_read.h"

namespace vellumark {
namespace {

// A walk of a million commits holds git's own walk state; two such walks at most, and two more.
constexpr std::size_t kOpenWalks = 4;
// Ids kept behind the furthest page asked for (a page asks again for the one before it) and
// read ahead of it (so that the next page finds its ids waiting).
constexpr std::uint64_t kKeptBehind = 1'024;
constexpr std::uint64_t kReadAhead = 4'096;
// Ids the commit index's walk hands over under one lock.
constexpr std::size_t kHandedAtOnce = 512;
// However busy, a walk ends after this long.
constexpr GitRunDeadline kOpenWalkDeadline{std::chrono::minutes(30),
                                           "History walk ended after 30 minutes."};

std::atomic<std::int64_t> idle_ms{60'000};

// How long git took for the last first page of a repository that no open walk served, in the
// repository's caches.
struct FirstPageTime {
  std::mutex lock;
  std::optional<std::chrono::milliseconds> took;
};

std::optional<std::chrono::milliseconds> last_first_page(RepositoryCache& cache) {
  std::shared_ptr<FirstPageTime> time = cache.get<FirstPageTime>();
  std::lock_guard guard(time->lock);
  return time->took;
}

class OpenWalk {
 public:
  // A walk of the commit-graph where one is given, else of the index where `from_index` says
  // it may serve, else git's.
  OpenWalk(std::filesystem::path path, std::vector<std::string> targets, std::uint64_t start,
           bool from_index, std::optional<CommitGraphWalk> graph)
      : front_(start), wanted_end_(start) {
    thread_ = std::thread([this, path = std::move(path), targets = std::move(targets), start,
                           from_index, graph = std::move(graph)]() mutable {
      if (graph)
        walk_graph(*graph, start);
      else if (!from_index || !walk_index(path, targets, start))
        run(path, targets, start);
    });
  }
  ~OpenWalk() {
    {
      std::lock_guard guard(lock_);
      closing_ = true;
    }
    // A git still walking before its first line ends at the runner's next tick.
    cancel_->store(true);
    changed_.notify_all();
    thread_.join();
  }
  OpenWalk(const OpenWalk&) = delete;
  OpenWalk& operator=(const OpenWalk&) = delete;

  // Whether the walk still holds, or will reach, the offset.
  bool serves(std::uint64_t offset) {
    std::lock_guard guard(lock_);
    if (offset < front_) return false;
    if (offset > front_ + ids_.size() + kReadAhead) return false;  // too far ahead to wait for
    return !failed_ || offset < front_ + ids_.size();
  }

  // Nothing when the walk stopped (idle, or closed) before it reached the end asked for.
  std::optional<Result<std::vector<std::string>>> ids(std::uint64_t offset, std::uint64_t count) {
    std::unique_lock guard(lock_);
    std::uint64_t end = offset + count;
    wanted_end_ = std::max(wanted_end_, end);
    changed_.notify_all();
    changed_.wait(guard, [&] { return ended_ || front_ + ids_.size() >= end; });
    bool short_of_end = front_ + ids_.size() < end;
    if (failed_ && short_of_end) return Result<std::vector<std::string>>(std::unexpected(*failed_));
    if (stopped_ && short_of_end) return std::nullopt;
    std::vector<std::string> answer;
    for (std::uint64_t at = offset; at < end && at < front_ + ids_.size(); ++at)
      answer.push_back(ids_[at - front_]);
    // What lies further back than a page will ask for again is let go.
    while (front_ + kKeptBehind < offset && !ids_.empty()) {
      ids_.pop_front();
      ++front_;
    }
    return Result<std::vector<std::string>>(std::move(answer));
  }

 private:
  // The walk from the commit index, in process; false when the index cannot serve it (then
  // nothing was taken and git walks).
  bool walk_index(const std::filesystem::path& path, const std::vector<std::string>& targets,
                  std::uint64_t start) {
    std::vector<HistoryRoot> roots;
    roots.reserve(targets.size());
    for (const std::string& target : targets) roots.push_back({std::string(), target});
    std::uint64_t skipped = 0;
    std::vector<std::string> fresh;
    auto stop = [] { return std::unexpected(AppError::git_failed("history walk stopped")); };
    Result<bool> served = walk_with_commit_index(
        path, roots,
        [&](HistoryWalkEntry&& entry) -> Result<void> {
          if (skipped < start) {
            ++skipped;
            return {};
          }
          fresh.push_back(std::move(entry.id));
          if (fresh.size() >= kHandedAtOnce && !hold(std::exchange(fresh, {}))) return stop();
          return {};
        },
        std::nullopt);
    if (served && !*served) return false;
    if (served && !fresh.empty()) hold(std::move(fresh));
    std::lock_guard guard(lock_);
    if (!served && !stopped_) failed_ = served.error();
    ended_ = true;
    changed_.notify_all();
    return true;
  }

  // The walk from the commit-graph, in process. Where the graph turns out not to keep to its
  // levels the walk stops short, and what it has not reached is read as without it.
  void walk_graph(CommitGraphWalk& walk, std::uint64_t start) {
    std::vector<std::string> fresh;
    bool holding = true;
    for (std::uint64_t skipped = 0; holding;) {
      std::optional<std::uint32_t> commit = walk.next();
      if (!commit) break;
      if (skipped < start) {
        ++skipped;
        continue;
      }
      fresh.push_back(commit_index_id_text(walk.id(*commit)));
      if (fresh.size() >= kHandedAtOnce) holding = hold(std::exchange(fresh, {}));
    }
    if (holding && !fresh.empty() && !walk.broken()) hold(std::move(fresh));
    std::lock_guard guard(lock_);
    if (walk.broken()) stopped_ = true;
    ended_ = true;
    changed_.notify_all();
  }

  void run(const std::filesystem::path& path, const std::vector<std::string>& targets,
           std::uint64_t start) {
    WalkWindow window;
    if (start > 0) window.skip = start;
    GitRun run = date_order_ids_run(path, targets, window);
    run.deadline = kOpenWalkDeadline;
    run.cancel = cancel_;
    std::string pending;
    GitStdoutSink sink;
    sink.take = [&](std::string_view bytes) { return take(bytes, pending); };
    run.stdout_sink = &sink;
    Result<GitOutput> output = run_git(run);
    std::lock_guard guard(lock_);
    if (!output) {
      if (closing_ || idle_)
        stopped_ = true;
      else
        failed_ = output.error();
    } else if (auto success = ensure_git_success(*output); !success && !stopped_) {
      failed_ = success.error();
    }
    ended_ = true;
    changed_.notify_all();
  }

  // Takes the ids of whole lines.
  bool take(std::string_view bytes, std::string& pending) {
    pending.append(bytes);
    std::vector<std::string> fresh;
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
      if (end > start) fresh.emplace_back(pending.substr(start, end - start));
    pending.erase(0, start);
    return hold(std::move(fresh));
  }

  // Keeps the ids; then waits while enough is read ahead of the pages asked for. False once the
  // walk is to stop.
  bool hold(std::vector<std::string>&& fresh) {
    std::unique_lock guard(lock_);
    for (std::string& id : fresh) ids_.push_back(std::move(id));
    changed_.notify_all();
    auto enough = [&] { return front_ + ids_.size() >= wanted_end_ + kReadAhead; };
    while (enough() && !closing_) {
      auto wait = std::chrono::milliseconds(idle_ms.load(std::memory_order_relaxed));
      if (changed_.wait_for(guard, wait) == std::cv_status::timeout && enough()) {
        idle_ = true;
        break;
      }
    }
    stopped_ = closing_ || idle_;
    return !stopped_;
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::string> ids_;
  std::uint64_t front_;       // the raw offset of ids_.front()
  std::uint64_t wanted_end_;  // the furthest end a page asked for
  bool closing_ = false;
  bool idle_ = false;
  bool stopped_ = false;
  bool ended_ = false;
  std::optional<AppError> failed_;
  CancellationFlag cancel_ = std::make_shared<std::atomic<bool>>(false);
  std::thread thread_;
};

// The open walks of every repository together, not per repository: each is a git process, and
// their bound is the whole program's.
struct Walks {
  std::mutex lock;
  std::list<std::pair<std::string, std::shared_ptr<OpenWalk>>> open;  // most recent first
};

Walks& walks() {
  static Walks all;
  return all;
}

std::string walk_key(const std::filesystem::path& path, const std::vector<std::string>& targets) {
  std::string key = path.native();
  for (const std::string& target : targets) key += '\0' + target;
  return key;
}

}  // namespace

std::optional<Result<std::vector<std::string>>> open_walk_ids(const std::filesystem::path& path,
                                                              RepositoryCache& cache,
                                                              std::span<const HistoryRoot> roots,
                                                              std::uint64_t offset,
                                                              std::uint64_t count) {
  // git reads --skip as a C int: an offset past that is past the end, which the usual read says.
  constexpr std::uint64_t kGitCountLimit = 2'147'483'647;
  if (roots.empty() || offset > kGitCountLimit || count > kGitCountLimit) return std::nullopt;
  // The walk starts from the commits the roots named when the page's cursor was made: those
  // never change, so a walk serves every page of that cursor whatever moves meanwhile.
  std::vector<std::string> targets;
  for (const HistoryRoot& root : roots) targets.push_back(root.target);
  std::string key = walk_key(path, targets);

  std::shared_ptr<OpenWalk> walk;
  std::vector<std::shared_ptr<OpenWalk>> retired;
  {
    Walks& all = walks();
    std::lock_guard guard(all.lock);
    for (auto it = all.open.begin(); it != all.open.end(); ++it) {
      if (it->first == key && it->second->serves(offset)) {
        walk = it->second;
        all.open.splice(all.open.begin(), all.open, it);
        break;
      }
    }
    // A walk that cannot reach the page ends, but not for a first page: one asked while deeper
    // pages of the same roots are read (by another view of the repository) must not make them
    // walk again from the top. Only a commit-graph or the commit index walks from the first
    // page, in process.
    if (!walk && offset > 0) {
      for (auto& [open_key, open_walk] : all.open)
        if (open_key == key) retired.push_back(std::move(open_walk));
      all.open.remove_if([](const auto& entry) { return entry.second == nullptr; });
    }
  }
  retired.clear();  // joined outside the lock
  if (!walk) {
    // The first page is one run of git anyway, unless the commit-graph or the commit index
    // answers it: then its walk is left open for the pages after it. The graph serves first
    // (git walks only what is newer than it): its walk reads no further than the pages do.
    // Where git would walk the whole history for a first page, the index is built instead, and
    // serves every first page after. Asked outside the lock: it reads files.
    std::optional<CommitGraphWalk> graph = commit_graph_walk(path, roots);
    bool from_index =
        !graph && (commit_index_may_serve(path) ||
                   (offset == 0 && commit_index_worth_building(path, last_first_page(cache))));
    if (offset == 0 && !graph && !from_index) return std::nullopt;
    walk = std::make_shared<OpenWalk>(path, targets, offset, from_index, std::move(graph));
    std::vector<std::shared_ptr<OpenWalk>> let_go;
    {
      Walks& all = walks();
      std::lock_guard guard(all.lock);
      // A page of the same walk may have opened one meanwhile: this one stands for both.
      for (auto& [open_key, open_walk] : all.open)
        if (open_key == key && open_walk->serves(offset)) let_go.push_back(std::move(open_walk));
      all.open.remove_if([](const auto& entry) { return entry.second == nullptr; });
      all.open.emplace_front(key, walk);
      if (all.open.size() > kOpenWalks) {
        let_go.push_back(std::move(all.open.back().second));
        all.open.pop_back();
      }
    }
  }
  std::optional<Result<std::vector<std::string>>> answer = walk->ids(offset, count);
  if (!answer) {
    // It stopped before reaching the page: the next page starts a walk of its own.
    Walks& all = walks();
    std::lock_guard guard(all.lock);
    all.open.remove_if([&](const auto& entry) { return entry.second == walk; });
  }
  return answer;
}

void note_first_page_read(RepositoryCache& cache, std::chrono::milliseconds took) {
  std::shared_ptr<FirstPageTime> time = cache.get<FirstPageTime>();
  std::lock_guard guard(time->lock);
  time->took = took;
}

void close_open_walks() {
  std::list<std::pair<std::string, std::shared_ptr<OpenWalk>>> closing;
  {
    Walks& all = walks();
    std::lock_guard guard(all.lock);
    closing.swap(all.open);
  }
}

void set_open_walk_idle_time(std::chrono::milliseconds idle) {
  idle_ms.store(idle.count(), std::memory_order_relaxed);
}

}  // namespace vellumark
