#include "working_tree/changed_files_ahead.h"

#include <git2.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "libgit2/handles.h"
#include "libgit2/objects.h"
#include "libgit2/read_backend.h"
#include "repository/repository_stamp.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

// An index this large is stated by git's own status already; a second pass would double it.
constexpr std::size_t kMostEntries = 100'000;
// Past this many files that differ by time or size (a checkout that touched them all, say),
// most would be counted for nothing.
constexpr std::size_t kMostCounted = 20'000;

struct Recorded {
  std::string path;
  std::string object;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
};

// Git never records a path that leaves the working tree; a file read here must not either.
bool stays_inside(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    if (path.substr(start, slash - start) == "..") return false;
    start = slash + 1;
  }
  return true;
}

// The regular files of the index at stage 0; nothing where a path is in conflict.
std::optional<std::vector<Recorded>> recorded_files(const fs::path& index_file) {
  libgit2::ensure_initialized();
  Result<libgit2::Index> index =
      libgit2::acquire<libgit2::Index>(git_index_open, index_file.c_str());
  if (!index) return std::nullopt;
  const std::size_t count = git_index_entrycount(index->get());
  if (count > kMostEntries) return std::nullopt;
  std::vector<Recorded> files;
  files.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const git_index_entry* entry = git_index_get_byindex(index->get(), i);
    if (GIT_INDEX_ENTRY_STAGE(entry) != 0) return std::nullopt;
    if ((entry->mode & 0170000) != 0100000 ||
        (entry->flags_extended & GIT_INDEX_ENTRY_EXTENDED_FLAGS) != 0 || !stays_inside(entry->path))
      continue;
    files.push_back({entry->path, libgit2::object_id_text(entry->id), entry->file_size,
                     static_cast<std::int64_t>(entry->mtime.seconds) * 1'000'000'000 +
                         entry->mtime.nanoseconds});
  }
  return files;
}

}  // namespace

std::shared_ptr<const ChangedCountsAhead> count_changed_files_ahead(
    const fs::path& repository, const fs::path& worktree_root,
    std::chrono::system_clock::time_point read_started) {
  auto ahead = std::make_shared<ChangedCountsAhead>();
  if (libgit2_read_blocker()) return ahead;
  std::optional<RepositoryLocation> location = locate_repository(repository);
  if (!location) return ahead;
  std::optional<std::vector<Recorded>> files = recorded_files(location->git_directory / "index");
  if (!files) return ahead;
  std::vector<const std::string*> paths;
  paths.reserve(files->size());
  for (const Recorded& file : *files) paths.push_back(&file.path);
  std::vector<StatOfFile> stats = stat_worktree_files(worktree_root, paths, read_started);
  std::vector<UnstagedCountRequest> requests;
  std::vector<std::size_t> asked;
  for (std::size_t k = 0; k < files->size(); ++k) {
    const FileStat& now = stats[k].stat;
    const Recorded& file = (*files)[k];
    // The index keeps a size cut to 32 bits, and a git built without nanoseconds keeps none.
    constexpr std::int64_t kSecond = 1'000'000'000;
    const bool same_time = file.modified_ns % kSecond == 0
                               ? now.modified_ns / kSecond == file.modified_ns / kSecond
                               : now.modified_ns == file.modified_ns;
    if (!now.exists || ((now.size & 0xffff'ffffU) == file.size && same_time)) continue;
    requests.push_back({file.path, file.object});
    asked.push_back(k);
  }
  if (requests.size() > kMostCounted) return ahead;
  CountedUnstaged counted = count_unstaged_with_attributes(repository, worktree_root, requests);
  ahead->attributes = std::move(counted.attributes);
  const std::vector<std::optional<UnstagedCounts>>& answers = counted.counts;
  for (std::size_t a = 0; a < answers.size(); ++a)
    if (answers[a])
      ahead->counted.emplace(requests[a].path,
                             ChangedCount{requests[a].index_object, stats[asked[a]], *answers[a]});
  return ahead;
}

}  // namespace vellumark
