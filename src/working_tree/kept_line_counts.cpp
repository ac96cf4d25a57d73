#include "working_tree/kept_line_counts.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <expected>
#include <future>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_numstat.h"
#include "lib/in_parallel.h"
#include "lib/run_beside.h"
#include "libgit2/attribute_files.h"
#include "repository/repository_stamp.h"
#include "text/utf8.h"
#include "working_tree/changed_files_ahead.h"
#include "working_tree/line_counts.h"
#include "working_tree/status_read_caches.h"
#include "working_tree/unstaged_counts_job.h"
#include "working_tree/unstaged_library_counts.h"
#include "working_tree/worktree_file_stats.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using Counts = std::pair<OptionalLineCount, OptionalLineCount>;

constexpr std::size_t kKeptPaths = 200'000;
// Paths per pathspec run; up to three runs at once, more on a machine with cores to spare
// (each git counts its files on one). A short list stays one run: below a couple of hundred
// paths a second git start saves less than it costs.
constexpr std::size_t kPathsPerRun = 2'000;
constexpr std::size_t kLeastParallelRuns = 3;
constexpr std::size_t kMostParallelRuns = 8;
constexpr std::size_t kLeastPathsPerRun = 200;

std::size_t parallel_runs() {
  static const std::size_t runs = std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2,
                                                          kLeastParallelRuns, kMostParallelRuns);
  return runs;
}
constexpr std::size_t kWorkers = 8;

std::atomic<bool> counts_deferred{false};
std::atomic<std::size_t> least_deferred_files{kLeastDeferredCountFiles};
std::atomic<double> share_of_status_read{kDeferredCountShareOfStatusRead};

struct StagedKey {
  std::string head_object;
  std::string index_object;
  bool operator==(const StagedKey&) const = default;
};
struct UnstagedKey {
  std::string index_object;
  FileStat file;
  bool operator==(const UnstagedKey&) const = default;
};

}  // namespace

// The rules git counts by, as stamped: the fixed files and the folders' ".gitattributes". Of
// the library's own linkage, as the look-ahead the header declares holds one.
struct RulesStamp {
  RepositoryStamp fixed;
  std::vector<FileStat> folder_files;
  bool settled = true;
  bool operator==(const RulesStamp& other) const {
    return fixed == other.fixed && folder_files == other.folder_files;
  }
};

namespace {

struct KeptRepository {
  std::mutex lock;
  bool polled = false;  // not reset by clear(): a first poll is the first of the entry
  RulesStamp rules;
  std::string listed_attributes;  // the ".gitattributes" entries of the status, as text
  std::set<std::string> folders;
  std::unordered_map<std::string, std::pair<StagedKey, Counts>> staged;
  std::unordered_map<std::string, std::pair<UnstagedKey, Counts>> unstaged;
  std::unordered_map<std::string, std::pair<FileStat, OptionalLineCount>> untracked;
  // What git's attributes say of the paths counted in process, under the rules stamped; their
  // folders are watched, so a new ".gitattributes" there drops it with the counts.
  std::shared_ptr<const AskedAttributes> attributes;
  // The background count a poll left counts pending to, for the polls after it.
  std::shared_ptr<UnstagedCountsJob> pending;
  void clear() {
    pending.reset();
    staged.clear();
    unstaged.clear();
    untracked.clear();
    attributes.reset();
    folders.clear();
    rules = {};
    listed_attributes.clear();
  }
  std::size_t size() const { return staged.size() + unstaged.size() + untracked.size(); }
};

std::shared_ptr<KeptRepository> kept_repository(RepositoryCache& cache,
                                                const fs::path& repository) {
  return kept_for_read<KeptRepository>(cache, repository);
}

void add_folders_of(std::string_view path, std::set<std::string>& folders) {
  while (true) {
    std::size_t slash = path.rfind('/');
    path = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
    if (!folders.emplace(path).second || path.empty()) return;
  }
}

// What git counts by besides the files themselves: the configuration (conversions, drivers),
// the attributes files and the ".gitattributes" of the counted paths' folders.
RulesStamp rules_stamp(const RepositoryLocation& location, const std::set<std::string>& folders,
                       std::chrono::system_clock::time_point read_started) {
  RulesStamp stamp;
  add_file_stamps(stamp.fixed, diff_rule_files(location, {}), read_started);
  stamp.settled = stamp.fixed.settled;
  std::vector<std::string> files;
  files.reserve(folders.size());
  for (const std::string& folder : folders) files.push_back(libgit2::attributes_file_in(folder));
  stamp.folder_files.reserve(files.size());
  for (const StatOfFile& file : stat_worktree_files(location.inspected, files, read_started)) {
    stamp.folder_files.push_back(file.stat);
    stamp.settled = stamp.settled && file.settled;
  }
  return stamp;
}

std::string listed_attributes(std::span<const StatusRecord> records) {
  std::string text;
  for (const StatusRecord& record : records) {
    std::string_view path = record.path;
    std::size_t slash = path.rfind('/');
    if (path.substr(slash == std::string_view::npos ? 0 : slash + 1) != ".gitattributes") continue;
    text += record.path + '\0' + record.xy + '\0' + record.index_object + '\0';
  }
  return text;
}

// The paths go to git in even shares: 2,500 paths on three runs as three of 834, not one of
// 2,000 and one of 500 that would wait for the larger.
Result<NumstatCounts> numstat_for(const fs::path& repository, std::span<const std::string> paths) {
  const auto shares_of = [&](std::size_t per_run) {
    return (paths.size() + per_run - 1) / per_run;
  };
  const std::size_t shares = std::max({std::size_t{1}, shares_of(kPathsPerRun),
                                       std::min(parallel_runs(), shares_of(kLeastPathsPerRun))});
  const std::size_t per_share = (paths.size() + shares - 1) / shares;
  std::vector<std::future<Result<NumstatCounts>>> runs;
  NumstatCounts counts;
  for (std::size_t first = 0; first < paths.size(); first += per_share) {
    std::vector<std::string> share(
        paths.begin() + static_cast<std::ptrdiff_t>(first),
        paths.begin() + static_cast<std::ptrdiff_t>(std::min(paths.size(), first + per_share)));
    runs.push_back(start_beside([&repository, share = std::move(share)]() -> Result<NumstatCounts> {
      GitOutput output = VM_TRY(run_git_checked(numstat_run(repository, false, share)));
      return parse_numstat_output(output.stdout_bytes);
    }));
    if (runs.size() == parallel_runs()) {
      for (auto& run : runs) counts.merge(VM_TRY(run.get()));
      runs.clear();
    }
  }
  for (auto& run : runs) counts.merge(VM_TRY(run.get()));
  return counts;
}

// work(i) for every i below count, on up to eight threads when there is enough of it.
template <typename Work>
void each_in_parallel(std::size_t count, const Work& work) {
  const auto most_workers = static_cast<unsigned>(std::clamp<std::size_t>(count / 64, 1, kWorkers));
  (void)in_parallel(
      count, most_workers,
      [&](std::size_t, std::size_t first, std::size_t last) -> std::expected<void, int> {
        for (std::size_t i = first; i < last; ++i) work(i);
        return {};
      });
}

// The lines of an untracked file, stamped by the stat taken just before it was read: the one
// lookup of its path serves both.
OptionalLineCount count_untracked_stamped(const fs::path& file, StatOfFile& stamp,
                                          std::chrono::system_clock::time_point read_started) {
  OptionalLineCount lines = count_untracked_file_lines(file, &stamp.stat);
  stamp.settled = !stamp.stat.exists ||
                  file_times_settled(stamp.stat.modified_ns, stamp.stat.changed_ns, read_started);
  return lines;
}

}  // namespace

struct KeptCountsAhead {
  std::chrono::system_clock::time_point taken;
  std::set<std::string> folders;
  RulesStamp rules;
  std::unordered_map<std::string, StatOfFile> stats;
};

std::shared_ptr<const KeptCountsAhead> look_ahead_of_status(
    const fs::path& repository, RepositoryCache& cache,
    const std::optional<fs::path>& worktree_root) {
  std::optional<RepositoryLocation> location = locate_repository(repository);
  if (!location) return nullptr;
  auto ahead = std::make_shared<KeptCountsAhead>();
  ahead->taken = std::chrono::system_clock::now();
  std::shared_ptr<KeptRepository> kept = kept_repository(cache, repository);
  std::vector<std::string> paths;
  {
    std::lock_guard guard(kept->lock);
    ahead->folders = kept->folders;
    paths.reserve(kept->unstaged.size() + kept->untracked.size());
    for (const auto& [path, _] : kept->unstaged) paths.push_back(path);
    if (worktree_root)
      for (const auto& [path, _] : kept->untracked) paths.push_back(path);
  }
  ahead->rules = rules_stamp(*location, ahead->folders, ahead->taken);
  // In path order, so that the files of a folder are stated through one descriptor of it.
  std::ranges::sort(paths);
  std::vector<StatOfFile> stats =
      stat_worktree_files(worktree_root ? *worktree_root : repository, paths, ahead->taken);
  ahead->stats.reserve(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i)
    ahead->stats.emplace(std::move(paths[i]), stats[i]);
  return ahead;
}

struct UntrackedCountsAhead {
  std::unordered_map<std::string, std::pair<StatOfFile, OptionalLineCount>> counted;
};

bool take_first_poll(const fs::path& repository, RepositoryCache& cache) {
  std::shared_ptr<KeptRepository> kept = kept_repository(cache, repository);
  std::lock_guard guard(kept->lock);
  return !std::exchange(kept->polled, true);
}

std::shared_ptr<const UntrackedCountsAhead> count_untracked_ahead(
    const fs::path& repository, RepositoryCache& cache, const fs::path& worktree_root,
    std::span<const std::string> listed, std::chrono::system_clock::time_point read_started) {
  auto counts = std::make_shared<UntrackedCountsAhead>();
  std::vector<std::string> paths;
  {
    std::shared_ptr<KeptRepository> kept = kept_repository(cache, repository);
    std::lock_guard guard(kept->lock);
    // Named as the entries name them.
    for (const std::string& raw : listed)
      if (std::string path = text::to_utf8_lossy(raw); !kept->untracked.contains(path))
        paths.push_back(std::move(path));
  }
  if (paths.empty()) return counts;
  std::vector<StatOfFile> stats(paths.size());
  std::vector<OptionalLineCount> lines(paths.size());
  each_in_parallel(paths.size(), [&](std::size_t k) {
    lines[k] = count_untracked_stamped(worktree_root / paths[k], stats[k], read_started);
  });
  counts->counted.reserve(paths.size());
  for (std::size_t k = 0; k < paths.size(); ++k)
    counts->counted.emplace(std::move(paths[k]), std::pair{stats[k], lines[k]});
  return counts;
}

namespace {

// What a poll still has to count once the kept counts have answered: indices into its entries.
struct MissingCounts {
  bool staged = false;
  // A path git may pair with another makes git count the whole working-tree side.
  bool whole_tree_unstaged = false;
  std::vector<std::size_t> unstaged;
  std::vector<std::size_t> untracked;
  bool none() const { return !staged && unstaged.empty() && untracked.empty(); }
};

// One poll of one repository, step by step: the kept counts are dropped if the rules moved,
// answer what they still can, and the rest is counted (untracked files, the staged side and
// the unstaged side beside each other) and kept again under the rules as of the poll's start.
class KeptCountsPoll {
 public:
  KeptCountsPoll(const fs::path& repository, RepositoryCache& cache,
                 const std::optional<fs::path>& worktree_root,
                 std::vector<WorkingTreeStatusEntry>& entries,
                 std::span<const StatusRecord> records, const ReadBesideStatus& beside,
                 const RepositoryLocation& location)
      : repository_(repository),
        worktree_root_(worktree_root),
        entries_(entries),
        records_(records),
        beside_(beside),
        location_(location),
        read_started_(beside.stats ? beside.stats->taken : std::chrono::system_clock::now()),
        kept_(kept_repository(cache, repository)),
        attributes_(listed_attributes(records)),
        files_root_(worktree_root ? *worktree_root : repository),
        file_stamps_(entries.size()) {}

  Result<void> run() {
    drop_kept_if_rules_moved();
    stamp_kept_files();
    answer_from_kept();
    // Everything kept answered: the rules stamped above still hold what is kept.
    if (missing_.none()) return {};
    start_untracked_counts();
    // The staged side reads no working-tree file: one run for the whole tree, as before.
    if (missing_.staged) staged_run_ = start_beside(read_numstat_counts, repository_, true);
    take_counted_ahead();
    stamp_files_to_count();
    if (counted_in_process_) count_unstaged_in_process();
    start_unstaged_run();
    VM_TRY(wait_for_counts());
    keep_counts();
    if (any_pending_ && beside_.counts_pending) *beside_.counts_pending = true;
    return {};
  }

 private:
  // Every kept count goes when the rules git counts by, the watched folders or the
  // ".gitattributes" entries of the status differ from those they were kept under.
  void drop_kept_if_rules_moved() {
    const KeptCountsAhead* ahead = beside_.stats;
    std::set<std::string> folders;
    RulesStamp now;
    if (ahead) {
      folders = ahead->folders;
      now = ahead->rules;
    } else {
      {
        std::lock_guard guard(kept_->lock);
        folders = kept_->folders;
      }
      now = rules_stamp(location_, folders, read_started_);
    }
    std::lock_guard guard(kept_->lock);
    if (!(now == kept_->rules) || attributes_ != kept_->listed_attributes ||
        folders != kept_->folders)
      kept_->clear();
  }

  // A stat for each working-tree file of the status that a count is kept for, taken ahead of
  // the status where it could be. Any other is stated later, just before it is read.
  void stamp_kept_files() {
    const KeptCountsAhead* ahead = beside_.stats;
    std::vector<const std::string*> stated(entries_.size());
    bool any_stated = false;
    {
      std::lock_guard guard(kept_->lock);
      for (std::size_t i = 0; i < entries_.size(); ++i) {
        const WorkingTreeStatusEntry& entry = entries_[i];
        if (!entry.unstaged && !(entry.untracked && worktree_root_)) continue;
        if (ahead)
          if (auto found = ahead->stats.find(entry.path); found != ahead->stats.end()) {
            file_stamps_[i] = found->second;
            continue;
          }
        if (entry.unstaged ? !kept_->unstaged.contains(entry.path)
                           : !kept_->untracked.contains(entry.path))
          continue;
        stated[i] = &entry.path;
        any_stated = true;
      }
    }
    if (!any_stated) return;
    std::vector<StatOfFile> now = stat_worktree_files(files_root_, stated, read_started_);
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (stated[i]) file_stamps_[i] = now[i];
  }

  // What is kept answers; the rest is noted as missing.
  void answer_from_kept() {
    std::lock_guard guard(kept_->lock);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      WorkingTreeStatusEntry& entry = entries_[i];
      const StatusRecord& record = records_[i];
      bool known_objects = !record.index_object.empty();
      if (entry.staged) {
        auto found = kept_->staged.find(entry.path);
        if (known_objects && found != kept_->staged.end() &&
            found->second.first == StagedKey{record.head_object, record.index_object}) {
          entry.staged_additions = found->second.second.first;
          entry.staged_deletions = found->second.second.second;
        } else {
          missing_.staged = true;
        }
      }
      if (entry.unstaged) {
        // A path git may pair with another (an intent-to-add, a rename) is counted whole.
        if (!known_objects || record.kind == StatusRecord::Kind::Renamed ||
            entry.worktree_status == "A" || !text::is_valid_utf8(record.path))
          missing_.whole_tree_unstaged = true;
        // A submodule's counts follow its own checkout, which no stamp here sees.
        auto found = kept_->unstaged.find(entry.path);
        if (known_objects && !entry.submodule && found != kept_->unstaged.end() &&
            found->second.first == UnstagedKey{record.index_object, file_stamps_[i].stat}) {
          entry.unstaged_additions = found->second.second.first;
          entry.unstaged_deletions = found->second.second.second;
        } else {
          missing_.unstaged.push_back(i);
        }
      } else if (entry.untracked && worktree_root_) {
        auto found = kept_->untracked.find(entry.path);
        if (found != kept_->untracked.end() && found->second.first == file_stamps_[i].stat) {
          entry.unstaged_additions = found->second.second;
          entry.unstaged_deletions = 0;
        } else {
          missing_.untracked.push_back(i);
        }
      } else if (entry.untracked) {
        entry.unstaged_deletions = 0;
      }
    }
    counted_in_process_ = !missing_.whole_tree_unstaged && worktree_root_;
  }

  // New untracked files are read beside everything after: they need nothing of it. Those read
  // while the status was listed are taken as read then.
  void start_untracked_counts() {
    untracked_counts_.resize(missing_.untracked.size());
    if (!worktree_root_ || missing_.untracked.empty()) return;
    untracked_count_ = start_beside([this] {
      std::shared_ptr<const UntrackedCountsAhead> counted =
          beside_.untracked ? beside_.untracked() : nullptr;
      std::vector<std::size_t> unread;
      std::vector<std::size_t> unread_at;
      for (std::size_t k = 0; k < missing_.untracked.size(); ++k) {
        const std::size_t i = missing_.untracked[k];
        if (counted)
          if (auto found = counted->counted.find(entries_[i].path);
              found != counted->counted.end()) {
            file_stamps_[i] = found->second.first;
            untracked_counts_[k] = found->second.second;
            continue;
          }
        unread.push_back(i);
        unread_at.push_back(k);
      }
      each_in_parallel(unread.size(), [&](std::size_t u) {
        untracked_counts_[unread_at[u]] = count_untracked_stamped(
            *worktree_root_ / entries_[unread[u]].path, file_stamps_[unread[u]], read_started_);
      });
    });
  }

  // Changed files are counted in process where git would count them the same; those counted
  // beside the status are kept by the stat taken before that read.
  void take_counted_ahead() {
    counted_ahead_.assign(missing_.unstaged.size(), nullptr);
    earlier_.assign(missing_.unstaged.size(), nullptr);
    pending_.assign(missing_.unstaged.size(), false);
    counted_here_.resize(missing_.unstaged.size());
    if (!counted_in_process_) return;
    changed_ = beside_.changed ? beside_.changed() : nullptr;
    if (!changed_) {
      take_from_job();
      return;
    }
    for (std::size_t k = 0; changed_ && k < missing_.unstaged.size(); ++k) {
      const std::size_t i = missing_.unstaged[k];
      if (entries_[i].worktree_status != "M" || entries_[i].submodule) continue;
      auto found = changed_->counted.find(records_[i].path);
      if (found != changed_->counted.end() &&
          found->second.index_object == records_[i].index_object)
        counted_ahead_[k] = &found->second;
    }
    read_attributes_ = changed_->attributes;
  }

  // The counts of the background count an earlier poll left counts pending to: what it has
  // counted so far, for files whose stat is still the one it counted by, and the files it is
  // still counting. Not waited for: the window asks again while counts are pending.
  void take_from_job() {
    if (!beside_.counts_deadline) return;
    std::shared_ptr<UnstagedCountsJob> job;
    {
      std::lock_guard guard(kept_->lock);
      job = kept_->pending;
    }
    if (!job) return;
    for (std::size_t k = 0; k < missing_.unstaged.size(); ++k) {
      const std::size_t i = missing_.unstaged[k];
      if (entries_[i].worktree_status != "M" || entries_[i].submodule) continue;
      if (const ChangedCount* count = look_up_in(*job, k)) earlier_[k] = count;
    }
    read_attributes_ = job->attributes();
    job_ = std::move(job);
  }

  // What the job answers for the k-th entry still to count: its count, or none, with the entry
  // marked pending when the job is still counting it.
  const ChangedCount* look_up_in(UnstagedCountsJob& job, std::size_t k) {
    const std::size_t i = missing_.unstaged[k];
    const ChangedCount* count = nullptr;
    switch (job.look_up(records_[i].path, records_[i].index_object, count)) {
      case UnstagedCountsJob::Answer::counted:
        return count;
      case UnstagedCountsJob::Answer::pending:
        pending_[k] = true;
        any_pending_ = true;
        return nullptr;
      case UnstagedCountsJob::Answer::not_asked:
        return nullptr;
    }
    return nullptr;
  }

  // Until the deadline where the job counts enough files to leave some pending, else until
  // it is done.
  void wait_for(UnstagedCountsJob& job) const {
    std::optional<std::chrono::steady_clock::time_point> deadline = beside_.counts_deadline;
    if (job.asked() < least_deferred_files.load()) deadline.reset();
    job.wait_until(deadline);
  }

  // The other files still to count are stated first: a change while one is read then shows at
  // the next poll.
  void stamp_files_to_count() {
    std::vector<std::size_t> unstated;
    for (std::size_t k = 0; k < missing_.unstaged.size(); ++k)
      if (!counted_ahead_[k] && !pending_[k]) unstated.push_back(k);
    std::vector<const std::string*> paths;
    paths.reserve(unstated.size());
    for (std::size_t k : unstated) paths.push_back(&entries_[missing_.unstaged[k]].path);
    std::vector<StatOfFile> stats = stat_worktree_files(files_root_, paths, read_started_);
    for (std::size_t u = 0; u < unstated.size(); ++u) {
      const std::size_t k = unstated[u];
      file_stamps_[missing_.unstaged[k]] = stats[u];
      if (earlier_[k] && earlier_[k]->file.stat == stats[u].stat) counted_ahead_[k] = earlier_[k];
    }
  }

  void count_unstaged_in_process() {
    std::vector<UnstagedCountRequest> requests;
    std::vector<std::size_t> asked;
    for (std::size_t k = 0; k < missing_.unstaged.size(); ++k) {
      const std::size_t i = missing_.unstaged[k];
      if (entries_[i].worktree_status != "M" || entries_[i].submodule || pending_[k]) continue;
      if (const ChangedCount* ahead_count = counted_ahead_[k]) {
        counted_here_[k] = ahead_count->counts;
        file_stamps_[i] = ahead_count->file;
        continue;
      }
      requests.push_back({records_[i].path, records_[i].index_object});
      asked.push_back(k);
    }
    // The attributes read beside the status, else those of earlier polls: git is asked only
    // about paths neither asked about.
    std::shared_ptr<const AskedAttributes> known =
        changed_ ? changed_->attributes : read_attributes_;
    if (!known) {
      std::lock_guard guard(kept_->lock);
      known = kept_->attributes;
    }
    if (beside_.counts_deadline && requests.size() >= least_deferred_files.load()) {
      count_in_background(requests, asked, std::move(known));
      return;
    }
    CountedUnstaged answers =
        count_unstaged_with_attributes(repository_, *worktree_root_, requests, std::move(known));
    for (std::size_t a = 0; a < asked.size(); ++a) counted_here_[asked[a]] = answers.counts[a];
    read_attributes_ = std::move(answers.attributes);
  }

  // Many files are counted by a background job: what it counts by the deadline answers, the
  // rest is left pending for a later poll.
  void count_in_background(std::vector<UnstagedCountRequest>& requests,
                           const std::vector<std::size_t>& asked,
                           std::shared_ptr<const AskedAttributes> known) {
    std::vector<StatOfFile> stats;
    stats.reserve(asked.size());
    for (std::size_t k : asked) stats.push_back(file_stamps_[missing_.unstaged[k]]);
    std::shared_ptr<UnstagedCountsJob> job = UnstagedCountsJob::start(
        repository_, *worktree_root_, std::move(requests), std::move(stats), std::move(known));
    wait_for(*job);
    for (std::size_t k : asked) {
      if (const ChangedCount* count = look_up_in(*job, k)) counted_here_[k] = count->counts;
    }
    read_attributes_ = job->attributes();
    job_ = std::move(job);
  }

  // Git counts the unstaged side of what was not counted in process.
  void start_unstaged_run() {
    unstaged_paths_.reserve(missing_.unstaged.size());
    for (std::size_t k = 0; k < missing_.unstaged.size(); ++k)
      if (!counted_here_[k] && !pending_[k])
        unstaged_paths_.push_back(records_[missing_.unstaged[k]].path);
    unstaged_by_git_ =
        missing_.whole_tree_unstaged ? !missing_.unstaged.empty() : !unstaged_paths_.empty();
    if (!unstaged_by_git_) return;
    unstaged_run_ = missing_.whole_tree_unstaged
                        ? start_beside(read_numstat_counts, repository_, false)
                        : start_beside(numstat_for, std::cref(repository_),
                                       std::span<const std::string>(unstaged_paths_));
  }

  Result<void> wait_for_counts() {
    if (missing_.staged) {
      Result<NumstatCounts> read = staged_run_.get();
      if (!read) {
        // The staged failure is the one reported; the other run is waited for all the same.
        if (unstaged_by_git_) unstaged_run_.wait();
        return std::unexpected(read.error());
      }
      staged_ = std::move(*read);
    }
    if (untracked_count_.valid()) untracked_count_.wait();
    if (unstaged_by_git_) unstaged_ = VM_TRY(unstaged_run_.get());
    return {};
  }

  // Filled as apply_line_counts fills them: an unstaged count wins over an untracked one.
  void keep_counts() {
    std::lock_guard guard(kept_->lock);
    std::set<std::string> folders = kept_->folders;
    fill_staged(folders);
    fill_unstaged(folders);
    fill_untracked();
    if (read_attributes_) {
      for (const std::string& path : asked_attribute_paths(*read_attributes_))
        add_folders_of(text::to_utf8_lossy(path), folders);
      kept_->attributes = std::move(read_attributes_);
    }
    // The rules are stamped as of the poll's start for every folder now watched; a file that
    // changed meanwhile leaves them unsettled, and then nothing is kept.
    RulesStamp rules = rules_stamp(location_, folders, read_started_);
    if (!rules.settled || kept_->size() > kKeptPaths) {
      kept_->clear();
      return;
    }
    kept_->pending = any_pending_ ? job_ : nullptr;
    kept_->rules = std::move(rules);
    kept_->folders = std::move(folders);
    kept_->listed_attributes = std::move(attributes_);
  }

  void fill_staged(std::set<std::string>& folders) {
    if (!missing_.staged) return;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      WorkingTreeStatusEntry& entry = entries_[i];
      if (!entry.staged) continue;
      if (auto found = staged_.find(entry.path); found != staged_.end()) {
        entry.staged_additions = found->second.first;
        entry.staged_deletions = found->second.second;
      } else {
        entry.staged_additions.reset();
        entry.staged_deletions.reset();
      }
      if (!records_[i].index_object.empty()) {
        kept_->staged[entry.path] = {StagedKey{records_[i].head_object, records_[i].index_object},
                                     {entry.staged_additions, entry.staged_deletions}};
        add_folders_of(entry.path, folders);
      }
    }
  }

  void fill_unstaged(std::set<std::string>& folders) {
    kept_->unstaged.reserve(kept_->unstaged.size() + missing_.unstaged.size());
    for (std::size_t k = 0; k < missing_.unstaged.size(); ++k) {
      const std::size_t i = missing_.unstaged[k];
      WorkingTreeStatusEntry& entry = entries_[i];
      // Counted later: a ".gitattributes" new in its folders meanwhile drops the count.
      if (pending_[k]) {
        add_folders_of(entry.path, folders);
        continue;
      }
      if (counted_here_[k]) {
        entry.unstaged_additions = counted_here_[k]->first;
        entry.unstaged_deletions = counted_here_[k]->second;
      } else if (auto found = unstaged_.find(entry.path); found != unstaged_.end()) {
        entry.unstaged_additions = found->second.first;
        entry.unstaged_deletions = found->second.second;
      }
      if (file_stamps_[i].settled && !records_[i].index_object.empty() && !entry.submodule) {
        kept_->unstaged[entry.path] = {UnstagedKey{records_[i].index_object, file_stamps_[i].stat},
                                       {entry.unstaged_additions, entry.unstaged_deletions}};
        add_folders_of(entry.path, folders);
      }
    }
  }

  void fill_untracked() {
    kept_->untracked.reserve(kept_->untracked.size() + missing_.untracked.size());
    for (std::size_t k = 0; k < missing_.untracked.size(); ++k) {
      const std::size_t i = missing_.untracked[k];
      WorkingTreeStatusEntry& entry = entries_[i];
      entry.unstaged_additions = untracked_counts_[k];
      entry.unstaged_deletions = 0;
      if (file_stamps_[i].settled)
        kept_->untracked[entry.path] = {file_stamps_[i].stat, untracked_counts_[k]};
    }
  }

  const fs::path& repository_;
  const std::optional<fs::path>& worktree_root_;
  std::vector<WorkingTreeStatusEntry>& entries_;
  std::span<const StatusRecord> records_;
  const ReadBesideStatus& beside_;
  const RepositoryLocation& location_;
  const std::chrono::system_clock::time_point read_started_;
  const std::shared_ptr<KeptRepository> kept_;
  std::string attributes_;  // the ".gitattributes" entries of the status, as text
  const fs::path& files_root_;
  // The stat each working-tree file's count is kept by, by entry.
  std::vector<StatOfFile> file_stamps_;
  MissingCounts missing_;
  bool counted_in_process_ = false;
  std::shared_ptr<const ChangedCountsAhead> changed_;
  std::vector<const ChangedCount*> counted_ahead_;
  std::vector<const ChangedCount*> earlier_;  // by an earlier poll's job, its stat to check
  std::vector<bool> pending_;
  bool any_pending_ = false;
  std::shared_ptr<UnstagedCountsJob> job_;
  std::vector<std::optional<UnstagedCounts>> counted_here_;
  std::shared_ptr<const AskedAttributes> read_attributes_;
  std::vector<OptionalLineCount> untracked_counts_;
  std::vector<std::string> unstaged_paths_;
  bool unstaged_by_git_ = false;
  NumstatCounts staged_;
  NumstatCounts unstaged_;
  // Last, so that a run still under way is waited for before what it reads and writes goes.
  std::future<void> untracked_count_;
  std::future<Result<NumstatCounts>> staged_run_;
  std::future<Result<NumstatCounts>> unstaged_run_;
};

}  // namespace

Result<void> apply_kept_line_counts(const fs::path& repository, RepositoryCache& cache,
                                    const std::optional<fs::path>& worktree_root,
                                    std::vector<WorkingTreeStatusEntry>& entries,
                                    std::span<const StatusRecord> records,
                                    const ReadBesideStatus& beside) {
  std::optional<RepositoryLocation> location = locate_repository(repository);
  // Conflicted paths may show in either numstat whatever their flags: counted as always.
  bool conflicted = std::ranges::any_of(
      entries, [](const WorkingTreeStatusEntry& entry) { return entry.conflicted; });
  if (!location || records.size() != entries.size() || conflicted)
    return apply_line_counts(repository, worktree_root, entries);
  return KeptCountsPoll(repository, cache, worktree_root, entries, records, beside, *location)
      .run();
}

void set_unstaged_counts_deferred(bool on) { counts_deferred = on; }
bool unstaged_counts_deferred() { return counts_deferred; }

void set_deferred_count_rules(std::size_t least_files, double share) {
  least_deferred_files = least_files;
  share_of_status_read = share;
}

std::chrono::steady_clock::time_point counts_deadline(
    std::chrono::steady_clock::time_point read_started,
    std::chrono::steady_clock::time_point status_read) {
  const auto took = std::chrono::duration<double>(status_read - read_started);
  return status_read + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           took * share_of_status_read.load());
}

}  // namespace vellumark
