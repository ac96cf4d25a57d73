#include "working_tree/kept_line_counts.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_numstat.h"
#include "lib/recent_entries.h"
#include "lib/run_beside.h"
#include "repository/repository_stamp.h"
#include "text/utf8.h"
#include "working_tree/line_counts.h"
#include "working_tree/unstaged_library_counts.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using Counts = std::pair<OptionalLineCount, OptionalLineCount>;

constexpr std::size_t kKeptRepositories = 8;
constexpr std::size_t kKeptPaths = 200'000;
// Paths per pathspec run; up to three runs at once. A short list stays one run: below a couple
// of hundred paths a second git start saves less than it costs.
constexpr std::size_t kPathsPerRun = 2'000;
constexpr std::size_t kParallelRuns = 3;
constexpr std::size_t kLeastPathsPerRun = 200;
constexpr unsigned kWorkers = 4;

struct StagedKey {
  std::string head_object;
  std::string index_object;
  bool operator==(const StagedKey&) const = default;
};
struct UnstagedKey {
  std::string index_object;
  FileStamp file;
  bool operator==(const UnstagedKey&) const = default;
};

struct KeptRepository {
  std::mutex lock;
  RepositoryStamp rules;
  std::string listed_attributes;  // the ".gitattributes" entries of the status, as text
  std::set<std::string> folders;
  std::unordered_map<std::string, std::pair<StagedKey, Counts>> staged;
  std::unordered_map<std::string, std::pair<UnstagedKey, Counts>> unstaged;
  std::unordered_map<std::string, std::pair<FileStamp, OptionalLineCount>> untracked;
  void clear() {
    staged.clear();
    unstaged.clear();
    untracked.clear();
    folders.clear();
    rules = {};
    listed_attributes.clear();
  }
  std::size_t size() const { return staged.size() + unstaged.size() + untracked.size(); }
};

RecentEntries<KeptRepository>& registry() {
  static RecentEntries<KeptRepository> kept(kKeptRepositories);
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
RepositoryStamp rules_stamp(const RepositoryLocation& location,
                            const std::set<std::string>& folders,
                            std::chrono::system_clock::time_point read_started) {
  RepositoryStamp stamp;
  add_file_stamps(stamp, diff_rule_files(location, folders), read_started);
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

// A stamp of one file, and whether it had settled before the read began.
std::pair<FileStamp, bool> settled_stamp(const fs::path& file,
                                         std::chrono::system_clock::time_point read_started) {
  RepositoryStamp stamp;
  add_file_stamps(stamp, {file}, read_started);
  return {stamp.files.front(), stamp.settled};
}

// The paths go to git in even shares: 2,500 paths as three runs of 834, not one of 2,000 and
// one of 500 that would wait for the larger.
Result<NumstatCounts> numstat_for(const fs::path& repository, std::span<const std::string> paths) {
  const auto shares_of = [&](std::size_t per_run) {
    return (paths.size() + per_run - 1) / per_run;
  };
  const std::size_t shares = std::max({std::size_t{1}, shares_of(kPathsPerRun),
                                       std::min(kParallelRuns, shares_of(kLeastPathsPerRun))});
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
    if (runs.size() == kParallelRuns) {
      for (auto& run : runs) counts.merge(VM_TRY(run.get()));
      runs.clear();
    }
  }
  for (auto& run : runs) counts.merge(VM_TRY(run.get()));
  return counts;
}

// work(i) for every i below count, on up to four threads when there is enough of it.
template <typename Work>
void in_parallel(std::size_t count, const Work& work) {
  unsigned workers =
      std::min<unsigned>(kWorkers, static_cast<unsigned>(std::max<std::size_t>(1, count / 64)));
  std::vector<std::thread> threads;
  threads.reserve(workers);
  for (unsigned w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      for (std::size_t i = w; i < count; i += workers) work(i);
    });
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace

Result<void> apply_kept_line_counts(const fs::path& repository,
                                    const std::optional<fs::path>& worktree_root,
                                    std::vector<WorkingTreeStatusEntry>& entries,
                                    std::span<const StatusRecord> records) {
  std::optional<RepositoryLocation> location = locate_repository(repository);
  // Conflicted paths may show in either numstat whatever their flags: counted as always.
  bool conflicted = std::ranges::any_of(
      entries, [](const WorkingTreeStatusEntry& entry) { return entry.conflicted; });
  if (!location || records.size() != entries.size() || conflicted)
    return apply_line_counts(repository, worktree_root, entries);
  auto read_started = std::chrono::system_clock::now();
  std::shared_ptr<KeptRepository> kept = kept_repository(repository.native());
  std::string attributes = listed_attributes(records);
  {
    std::set<std::string> folders;
    {
      std::lock_guard guard(kept->lock);
      folders = kept->folders;
    }
    RepositoryStamp now = rules_stamp(*location, folders, read_started);
    std::lock_guard guard(kept->lock);
    if (!(now == kept->rules) || attributes != kept->listed_attributes || folders != kept->folders)
      kept->clear();
  }

  // What is kept answers; the rest is counted below.
  bool staged_missing = false;
  bool whole_tree_unstaged = false;
  std::vector<std::size_t> unstaged_missing;
  std::vector<std::size_t> untracked_missing;
  // A stat call for each working-tree file of the status, spread over threads.
  std::vector<std::pair<FileStamp, bool>> file_stamps(entries.size());
  in_parallel(entries.size(), [&](std::size_t i) {
    const WorkingTreeStatusEntry& entry = entries[i];
    if (entry.unstaged || (entry.untracked && worktree_root))
      file_stamps[i] =
          settled_stamp((worktree_root ? *worktree_root : repository) / entry.path, read_started);
  });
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
            found->second.first == UnstagedKey{record.index_object, file_stamps[i].first}) {
          entry.unstaged_additions = found->second.second.first;
          entry.unstaged_deletions = found->second.second.second;
        } else {
          unstaged_missing.push_back(i);
        }
      } else if (entry.untracked && worktree_root) {
        auto found = kept->untracked.find(entry.path);
        if (found != kept->untracked.end() && found->second.first == file_stamps[i].first) {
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

  // The staged side reads no working-tree file: one run for the whole tree, as before.
  std::future<Result<NumstatCounts>> staged_run;
  if (staged_missing) staged_run = start_beside(read_numstat_counts, repository, true);
  // Changed files are counted here where git would count them the same; git counts the rest.
  std::vector<std::optional<UnstagedCounts>> counted_here(unstaged_missing.size());
  if (!whole_tree_unstaged && worktree_root) {
    std::vector<UnstagedCountRequest> requests;
    std::vector<std::size_t> asked;
    for (std::size_t k = 0; k < unstaged_missing.size(); ++k) {
      const std::size_t i = unstaged_missing[k];
      if (entries[i].worktree_status != "M" || entries[i].submodule) continue;
      requests.push_back({records[i].path, records[i].index_object});
      asked.push_back(k);
    }
    std::vector<std::optional<UnstagedCounts>> answers =
        count_unstaged_in_process(repository, *worktree_root, requests);
    for (std::size_t a = 0; a < asked.size(); ++a) counted_here[asked[a]] = answers[a];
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
  std::vector<std::string> untracked_paths;
  untracked_paths.reserve(untracked_missing.size());
  for (std::size_t i : untracked_missing) untracked_paths.push_back(entries[i].path);
  std::vector<OptionalLineCount> untracked_counts(untracked_paths.size());
  if (worktree_root) {
    in_parallel(untracked_paths.size(), [&](std::size_t k) {
      untracked_counts[k] = count_untracked_file_lines(*worktree_root / untracked_paths[k]);
    });
  }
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
    if (file_stamps[i].second && !records[i].index_object.empty() && !entry.submodule) {
      kept->unstaged[entry.path] = {UnstagedKey{records[i].index_object, file_stamps[i].first},
                                    {entry.unstaged_additions, entry.unstaged_deletions}};
      add_folders_of(entry.path, folders);
    }
  }
  for (std::size_t k = 0; k < untracked_missing.size(); ++k) {
    WorkingTreeStatusEntry& entry = entries[untracked_missing[k]];
    entry.unstaged_additions = untracked_counts[k];
    entry.unstaged_deletions = 0;
    if (file_stamps[untracked_missing[k]].second)
      kept->untracked[entry.path] = {file_stamps[untracked_missing[k]].first, untracked_counts[k]};
  }
  // The rules are stamped as of the poll's start for every folder now watched; a file that
  // changed meanwhile leaves them unsettled, and then nothing is kept.
  RepositoryStamp rules = rules_stamp(*location, folders, read_started);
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
