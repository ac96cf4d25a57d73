#include "working_tree/polled_status_read.h"

#include <git2.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "git_command/git_runner.h"
#include "git_command/porcelain_fallback.h"
#include "git_command/tool_search_path.h"
#include "git_command/verbs/git_ls_files.h"
#include "git_command/verbs/git_output_records.h"
#include "git_command/verbs/git_status.h"
#include "lib/run_beside.h"
#include "libgit2/handles.h"
#include "repository/repository_stamp.h"
#include "working_tree/status_read_caches.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

// From about this many, git's listing of untracked files one by one costs more than starting a
// second git.
constexpr std::size_t kDefaultSplitFrom = 1'000;

std::atomic<std::size_t> split_from{kDefaultSplitFrom};

// What the last poll of a repository listed, and whether its index as last stamped holds a
// gitlink.
struct PollMemory {
  std::mutex lock;
  std::optional<std::size_t> untracked_listed;
  std::optional<RepositoryStamp> index_stamp;
  bool index_has_gitlink = true;
};

RepositoryStamp index_stamp(const RepositoryLocation& location) {
  RepositoryStamp stamp;
  add_file_stamps(stamp, {location.git_directory / "index"});
  return stamp;
}

// An index libgit2 cannot read (split or sparse, say) counts as holding one.
bool index_has_gitlink(const fs::path& index_file) {
  libgit2::ensure_initialized();
  Result<libgit2::Index> index =
      libgit2::acquire<libgit2::Index>(git_index_open, index_file.c_str());
  if (!index) return true;
  const std::size_t count = git_index_entrycount(index->get());
  for (std::size_t i = 0; i < count; ++i)
    if (git_index_get_byindex(index->get(), i)->mode == GIT_FILEMODE_COMMIT) return true;
  return false;
}

// The two halves read side by side, or nothing where they may not stand for one run.
std::optional<StatusRead> read_side_by_side(const fs::path& repository,
                                            const RepositoryLocation& location, PollMemory& memory,
                                            const UntrackedListed& listed) {
  // An index changing right now could change again within one tick of its clock unseen.
  RepositoryStamp before = index_stamp(location);
  if (!before.settled) return std::nullopt;
  {
    std::lock_guard guard(memory.lock);
    if (!memory.index_stamp || !(*memory.index_stamp == before)) {
      memory.index_has_gitlink = index_has_gitlink(location.git_directory / "index");
      memory.index_stamp = before;
    }
    if (memory.index_has_gitlink) return std::nullopt;
  }
  // Git's status lists untracked files after the tracked paths, in byte order.
  auto untracked = start_beside([&]() -> Result<std::vector<std::string>> {
    GitOutput listing = VM_TRY(run_git_checked(untracked_files_run(repository)));
    std::vector<std::string> paths;
    for (std::string_view path : nul_records(listing.stdout_bytes)) paths.emplace_back(path);
    if (!std::ranges::is_sorted(paths)) std::ranges::sort(paths);
    if (listed) listed(paths);
    return paths;
  });
  Result<GitOutput> tracked = run_git_checked(tracked_status_run(repository));
  Result<std::vector<std::string>> paths = untracked.get();
  if (!tracked || !paths) return std::nullopt;
  Result<std::vector<StatusRecord>> records = parse_status_v2(tracked->stdout_bytes);
  if (!records || !(index_stamp(location) == before)) return std::nullopt;
  if (std::ranges::any_of(*records, [](const StatusRecord& record) {
        return record.kind == StatusRecord::Kind::Untracked ||
               record.kind == StatusRecord::Kind::Ignored;
      }))
    return std::nullopt;
  records->reserve(records->size() + paths->size());
  for (const std::string& path : *paths) records->push_back(untracked_status_record(path));
  return status_read_of(std::move(*records));
}

}  // namespace

Result<StatusRead> read_polled_status(const fs::path& repository, RepositoryCache& cache,
                                      const std::optional<fs::path>& worktree_root,
                                      const UntrackedListed& listed) {
  std::optional<RepositoryLocation> location;
  if (worktree_root && *worktree_root == repository &&
      !porcelain_v1_fallback_holds_for(tool_configuration_generation()))
    location = locate_repository(repository);
  std::shared_ptr<PollMemory> memory;
  if (location) memory = kept_for_read<PollMemory>(cache, repository);
  bool split = false;
  if (memory) {
    std::lock_guard guard(memory->lock);
    split = !memory->untracked_listed || *memory->untracked_listed >= split_from.load();
  }
  std::optional<StatusRead> read;
  if (split) read = read_side_by_side(repository, *location, *memory, listed);
  if (!read) read = VM_TRY(read_cli_status_read(repository));
  if (memory) {
    std::lock_guard guard(memory->lock);
    memory->untracked_listed = static_cast<std::size_t>(std::ranges::count_if(
        read->entries, [](const WorkingTreeStatusEntry& entry) { return entry.untracked; }));
  }
  return std::move(*read);
}

void set_status_split_from(std::size_t untracked_files) { split_from = untracked_files; }

}  // namespace vellumark
