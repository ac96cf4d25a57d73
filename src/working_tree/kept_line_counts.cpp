#include "working_tree/kept_line_counts.h"

#include <algorithm>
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
#include "lib/recent_entries.h"
#include "lib/run_beside.h"
#include "libgit2/attribute_files.h"
#include "repository/repository_stamp.h"
#include "text/utf8.h"
#include "working_tree/changed_files_ahead.h"
#include "working_tree/line_counts.h"
#include "working_tree/unstaged_library_counts.h"
#include "working_tree/worktree_file_stats.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using Counts = std::pair<OptionalLineCount, OptionalLineCount>;

constexpr std::size_t kKeptCountRepositories = 8;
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
  bool polled = false;  // not reset by clear(): a first poll is the first of the process
  RulesStamp rules;
  std::string listed_attributes;  // the ".gitattributes" entries of the status, as text
  std::set<std::string> folders;
  std::unordered_map<std::string, std::pair<StagedKey, Counts>> staged;
  std::unordered_map<std::string, std::pair<UnstagedKey, Counts>> unstaged;
  std::unordered_map<std::string, std::pair<FileStat, OptionalLineCount>> untracked;
  // What git's attributes say of the paths counted in process, under the rules stamped; their
  // folders are watched, so a new ".gitattributes" there drops it with the counts.
  std::shared_ptr<const AskedAttributes> attributes;
  void clear() {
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

RecentEntries<KeptRepository>& registry() {
  static RecentEntries<KeptRepository> kept(kKeptCountRepositories);
  return kept;
}

std::shared_ptr<KeptRepository> kept_repository(const std::string& key) {
  return registry().entry(key);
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
    const fs::path& repository, const std::optional<fs::path>& worktree_root) {
  std::optional<RepositoryLocation> location = locate_repository(repository);
  if (!location) return nullptr;
  auto ahead = std::make_shared<KeptCountsAhead>();
  ahead->taken = std::chrono::system_clock::now();
  std::shared_ptr<KeptRepository> kept = kept_repository(repository.native());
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

bool take_first_poll(const fs::path& repository) {
  std::shared_ptr<KeptRepository> kept = kept_repository(repository.native());
  std::lock_guard guard(kept->lock);
  return !std::exchange(kept->polled, true);
}

std::shared_ptr<const UntrackedCountsAhead> count_untracked_ahead(
    const fs::path& repository, const fs::path& worktree_root, std::span<const std::string> listed,
    std::chrono::system_clock::time_point read_started) {
  auto counts = std::make_shared<UntrackedCountsAhead>();
  std::vector<std::string> paths;
  {
    std::shared_ptr<KeptRepository> kept = kept_repository(repository.native());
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

Result<void> apply_kept_line_counts(const fs::path& repository,
                                    const std::optional<fs::path>& worktree_root,
                                    std::vector<WorkingTreeStatusEntry>& entries,
                                    std::span<const StatusRecord> records,
                                    const ReadBesideStatus& beside) {
  const KeptCountsAhead* ahead = beside.stats;
  std::optional<RepositoryLocation> location = locate_repository(repository);
  // Conflicted paths may show in either numstat whatever their flags: counted as always.
  bool conflicted = std::ranges::any_of(
      entries, [](const WorkingTreeStatusEntry& entry) { return entry.conflicted; });
  if (!location || records.size() != entries.size() || conflicted)
    return apply_line_counts(repository, worktree_root, entries);
  auto read_started = ahead ? ahead->taken : std::chrono::system_clock::now();
  std::shared_ptr<KeptRepository> kept = kept_repository(repository.native());
  std::string attributes = listed_attributes(records);
  {
    std::set<std::string> folders;
    RulesStamp now;
    if (ahead) {
      folders = ahead->folders;
      now = ahead->rules;
    } else {
      {
        std::lock_guard guard(kept->lock);
        folders = kept->folders;
      }
      now = rules_stamp(*location, folders, read_started);
    }
    std::lock_guard guard(kept->lock);
    if (!(now == kept->rules) || attributes != kept->listed_attributes || folders != kept->folders)
      kept->clear();
  }

  // What is kept answers; the rest is counted below.
  bool staged_missing = false;
  bool whole_tree_unstaged = false;
  std::vector<std::size_t> unstaged_missing;
  std::vector<std::size_t> untracked_missing;
  // A stat for each working-tree file of the status that a count is kept for, taken ahead of
  // the status where it could be. Any other is stated below, just before it is read.
  const fs::path& files_root = worktree_root ? *worktree_root : repository;
  std::vector<const std::string*> stated(entries.size());
  std::vector<StatOfFile> file_stamps(entries.size());
  bool any_stated = false;
  {
    std::lock_guard guard(kept->lock);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const WorkingTreeStatusEntry& entry = entries[i];
      if (!entry.unstaged && !(entry.untracked && worktree_root)) continue;
      if (ahead)
        if (auto found = ahead->stats.find(entry.path); found != ahead->stats.end()) {
          file_stamps[i] = found->second;
          continue;
        }
      if (entry.unstaged ? !kept->unstaged.contains(entry.path)
                         : !kept->untracked.contains(entry.path))
        continue;
      stated[i] = &entry.path;
      any_stated = true;
    }
  }
  if (any_stated) {
    std::vector<StatOfFile> now = stat_worktree_files(files_root, stated, read_started);
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (stated[i]) file_stamps[i] = now[i];
  }
  {
    std::lock_guard guard(kept->lock);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      WorkingTreeStatusEntry& entry = entries[i];
      const StatusRecord& record = records[i];
      bool known_objects = !record.index_object.empty();
      if (entry.staged) {
        auto found = kept->staged.find(entry.path);
        if (known_objects && found != kept->staged.end() &&
            found->second.first == StagedKey{record.head_object, record.index_object}) {
          entry.staged_additions = found->second.second.first;
          entry.staged_deletions = found->second.second.second;
        } else {
          staged_missing = true;
        }
      }
      if (entry.unstaged) {
        // A path git may pair with another (an intent-to-add, a rename) is counted whole.
        if (!known_objects || record.kind == StatusRecord::Kind::Renamed ||
            entry.worktree_status == "A" || !text::is_valid_utf8(record.path))
          whole_tree_unstaged = true;
        // A submodule's counts follow its own checkout, which no stamp here sees.
        auto found = kept->unstaged.find(entry.path);
        if (known_objects && !entry.submodule && found != kept->unstaged.end() &&
            found->second.first == UnstagedKey{record.index_object, file_stamps[i].stat}) {
          entry.unstaged_additions = found->second.second.first;
          entry.unstaged_deletions = found->second.second.second;
        } else {
          unstaged_missing.push_back(i);
        }
      } else if (entry.untracked && worktree_root) {
        auto found = kept->untracked.find(entry.path);
        if (found != kept->untracked.end() && found->second.first == file_stamps[i].stat) {
          entry.unstaged_additions = found->second.second;
          entry.unstaged_deletions = 0;
        } else {
          untracked_missing.push_back(i);
        }
      } else if (entry.untracked) {
        entry.unstaged_deletions = 0;
      }
    }
  }

  // Everything kept answered: the rules stamped above still hold what is kept.
  if (!staged_missing && unstaged_missing.empty() && untracked_missing.empty()) return {};

  // New untracked files are read beside everything below: they need nothing of it. Those read
  // while the status was listed are taken as read then.
  std::vector<OptionalLineCount> untracked_counts(untracked_missing.size());
  std::future<void> untracked_count;
  if (worktree_root && !untracked_missing.empty()) {
    untracked_count = start_beside([&] {
      std::shared_ptr<const UntrackedCountsAhead> counted =
          beside.untracked ? beside.untracked() : nullptr;
      std::vector<std::size_t> unread;
      std::vector<std::size_t> unread_at;
      for (std::size_t k = 0; k < untracked_missing.size(); ++k) {
        const std::size_t i = untracked_missing[k];
        if (counted)
          if (auto found = counted->counted.find(entries[i].path);
              found != counted->counted.end()) {
            file_stamps[i] = found->second.first;
            untracked_counts[k] = found->second.second;
            continue;
          }
        unread.push_back(i);
        unread_at.push_back(k);
      }
      each_in_parallel(unread.size(), [&](std::size_t u) {
        untracked_counts[unread_at[u]] = count_untracked_stamped(
            *worktree_root / entries[unread[u]].path, file_stamps[unread[u]], read_started);
      });
    });
  }

  // The staged side reads no working-tree file: one run for the whole tree, as before.
  std::future<Result<NumstatCounts>> staged_run;
  if (staged_missing) staged_run = start_beside(read_numstat_counts, repository, true);
  // Changed files are counted here where git would count them the same; git counts the rest.
  const bool counted_in_process = !whole_tree_unstaged && worktree_root;
  std::shared_ptr<const ChangedCountsAhead> changed =
      counted_in_process && beside.changed ? beside.changed() : nullptr;
  // Counted beside the status: kept by the stat taken before that read.
  std::vector<const ChangedCount*> counted_ahead(unstaged_missing.size(), nullptr);
  for (std::size_t k = 0; changed && k < unstaged_missing.size(); ++k) {
    const std::size_t i = unstaged_missing[k];
    if (entries[i].worktree_status != "M" || entries[i].submodule) continue;
    auto found = changed->counted.find(records[i].path);
    if (found != changed->counted.end() && found->second.index_object == records[i].index_object)
      counted_ahead[k] = &found->second;
  }
  // The other files counted below are stated first: a change while one is read then shows at
  // the next poll.
  {
    std::vector<std::size_t> unstated;
    for (std::size_t k = 0; k < unstaged_missing.size(); ++k)
      if (!counted_ahead[k]) unstated.push_back(unstaged_missing[k]);
    std::vector<const std::string*> paths;
    paths.reserve(unstated.size());
    for (std::size_t i : unstated) paths.push_back(&entries[i].path);
    std::vector<StatOfFile> stats = stat_worktree_files(files_root, paths, read_started);
    for (std::size_t k = 0; k < unstated.size(); ++k) file_stamps[unstated[k]] = stats[k];
  }
  std::vector<std::optional<UnstagedCounts>> counted_here(unstaged_missing.size());
  std::shared_ptr<const AskedAttributes> read_attributes = changed ? changed->attributes : nullptr;
  if (counted_in_process) {
    std::vector<UnstagedCountRequest> requests;
    std::vector<std::size_t> asked;
    for (std::size_t k = 0; k < unstaged_missing.size(); ++k) {
      const std::size_t i = unstaged_missing[k];
      if (entries[i].worktree_status != "M" || entries[i].submodule) continue;
      if (const ChangedCount* ahead_count = counted_ahead[k]) {
        counted_here[k] = ahead_count->counts;
        file_stamps[i] = ahead_count->file;
        continue;
      }
      requests.push_back({records[i].path, records[i].index_object});
      asked.push_back(k);
    }
    // The attributes read beside the status, else those of earlier polls: git is asked only
    // about paths neither asked about.
    std::shared_ptr<const AskedAttributes> known = changed ? changed->attributes : nullptr;
    if (!known) {
      std::lock_guard guard(kept->lock);
      known = kept->attributes;
    }
    CountedUnstaged answers =
        count_unstaged_with_attributes(repository, *worktree_root, requests, std::move(known));
    for (std::size_t a = 0; a < asked.size(); ++a) counted_here[asked[a]] = answers.counts[a];
    read_attributes = std::move(answers.attributes);
  }
  std::vector<std::string> unstaged_paths;
  unstaged_paths.reserve(unstaged_missing.size());
  for (std::size_t k = 0; k < unstaged_missing.size(); ++k)
    if (!counted_here[k]) unstaged_paths.push_back(records[unstaged_missing[k]].path);
  std::future<Result<NumstatCounts>> unstaged_run;
  const bool unstaged_by_git =
      whole_tree_unstaged ? !unstaged_missing.empty() : !unstaged_paths.empty();
  if (unstaged_by_git) {
    unstaged_run = whole_tree_unstaged ? start_beside(read_numstat_counts, repository, false)
                                       : start_beside(numstat_for, std::cref(repository),
                                                      std::span<const std::string>(unstaged_paths));
  }
  NumstatCounts staged;
  if (staged_missing) {
    Result<NumstatCounts> read = staged_run.get();
    if (!read) {
      // The staged failure is the one reported; the other run is waited for all the same.
      if (unstaged_by_git) unstaged_run.wait();
      return std::unexpected(read.error());
    }
    staged = std::move(*read);
  }
  if (untracked_count.valid()) untracked_count.wait();
  NumstatCounts unstaged;
  if (unstaged_by_git) unstaged = VM_TRY(unstaged_run.get());

  // Filled as apply_line_counts fills them: an unstaged count wins over an untracked one.
  std::lock_guard guard(kept->lock);
  std::set<std::string> folders = kept->folders;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    WorkingTreeStatusEntry& entry = entries[i];
    if (entry.staged && staged_missing) {
      if (auto found = staged.find(entry.path); found != staged.end()) {
        entry.staged_additions = found->second.first;
        entry.staged_deletions = found->second.second;
      } else {
        entry.staged_additions.reset();
        entry.staged_deletions.reset();
      }
      if (!records[i].index_object.empty()) {
        kept->staged[entry.path] = {StagedKey{records[i].head_object, records[i].index_object},
                                    {entry.staged_additions, entry.staged_deletions}};
        add_folders_of(entry.path, folders);
      }
    }
  }
  kept->unstaged.reserve(kept->unstaged.size() + unstaged_missing.size());
  kept->untracked.reserve(kept->untracked.size() + untracked_missing.size());
  for (std::size_t k = 0; k < unstaged_missing.size(); ++k) {
    const std::size_t i = unstaged_missing[k];
    WorkingTreeStatusEntry& entry = entries[i];
    if (counted_here[k]) {
      entry.unstaged_additions = counted_here[k]->first;
      entry.unstaged_deletions = counted_here[k]->second;
    } else if (auto found = unstaged.find(entry.path); found != unstaged.end()) {
      entry.unstaged_additions = found->second.first;
      entry.unstaged_deletions = found->second.second;
    }
    if (file_stamps[i].settled && !records[i].index_object.empty() && !entry.submodule) {
      kept->unstaged[entry.path] = {UnstagedKey{records[i].index_object, file_stamps[i].stat},
                                    {entry.unstaged_additions, entry.unstaged_deletions}};
      add_folders_of(entry.path, folders);
    }
  }
  for (std::size_t k = 0; k < untracked_missing.size(); ++k) {
    WorkingTreeStatusEntry& entry = entries[untracked_missing[k]];
    entry.unstaged_additions = untracked_counts[k];
    entry.unstaged_deletions = 0;
    if (file_stamps[untracked_missing[k]].settled)
      kept->untracked[entry.path] = {file_stamps[untracked_missing[k]].stat, untracked_counts[k]};
  }
  if (read_attributes) {
    for (const std::string& path : asked_attribute_paths(*read_attributes))
      add_folders_of(text::to_utf8_lossy(path), folders);
    kept->attributes = std::move(read_attributes);
  }
  // The rules are stamped as of the poll's start for every folder now watched; a file that
  // changed meanwhile leaves them unsettled, and then nothing is kept.
  RulesStamp rules = rules_stamp(*location, folders, read_started);
  if (!rules.settled || kept->size() > kKeptPaths) {
    kept->clear();
    return {};
  }
  kept->rules = std::move(rules);
  kept->folders = std::move(folders);
  kept->listed_attributes = std::move(attributes);
  return {};
}

void clear_kept_line_counts() { registry().clear(); }

}  // namespace vellumark
