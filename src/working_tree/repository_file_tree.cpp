#include "working_tree/repository_file_tree.h"

#include <algorithm>
#include <filesystem>
#include <future>
#include <iterator>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_ls_files.h"
#include "git_command/verbs/git_output_records.h"
#include "lib/run_beside.h"
#include "repository/inspect_repository.h"
#include "text/utf8.h"
#include "working_tree/cli_status.h"

namespace vellumark {
namespace {

struct ListingReads {
  Result<GitOutput> tracked;
  Result<GitOutput> ignored;
  Result<std::vector<WorkingTreeStatusEntry>> status;
};

// The three reads are independent and each walks the index or the folders: they run side by
// side, so a large checkout waits for the slowest of them, not their sum.
ListingReads read_listings(const std::filesystem::path& worktree) {
  auto tracked = start_beside([&] { return run_git_checked(ls_files_run(worktree)); });
  // Without --directory git lists every file inside an ignored folder on its own.
  auto ignored = start_beside([&] { return run_git_checked(ignored_files_run(worktree, false)); });
  Result<std::vector<WorkingTreeStatusEntry>> status = read_cli_status_records(worktree);
  return {tracked.get(), ignored.get(), std::move(status)};
}

std::filesystem::path top_folder_form(const std::filesystem::path& path) {
  std::filesystem::path normal = path.lexically_normal();
  return normal.has_filename() || !normal.has_parent_path() || normal == normal.root_path()
             ? normal
             : normal.parent_path();
}

}  // namespace

std::string_view file_tree_entry_state_text(FileTreeEntryState state) {
  switch (state) {
    case FileTreeEntryState::Clean:
      return "clean";
    case FileTreeEntryState::Modified:
      return "modified";
    case FileTreeEntryState::Added:
      return "added";
    case FileTreeEntryState::Ignored:
      return "ignored";
    case FileTreeEntryState::Deleted:
      return "deleted";
  }
  return "clean";
}

FileTreeEntryState file_tree_state_of(const WorkingTreeStatusEntry& entry) {
  if (entry.ignored) return FileTreeEntryState::Ignored;
  // A deletion on either side wins, so a file added and then removed shows as deleted.
  if (entry.index_status == "D" || entry.worktree_status == "D") return FileTreeEntryState::Deleted;
  if (entry.untracked) return FileTreeEntryState::Added;
  if (!entry.index_status) return FileTreeEntryState::Modified;
  if (entry.index_status == "A") return FileTreeEntryState::Added;
  return FileTreeEntryState::Modified;
}

Result<RepositoryFileTree> query_repository_file_tree_work(const std::string& path,
                                                           std::uint64_t generation) {
  // The interface asks with the worktree's top folder as a rule: the reads start there beside
  // the inspection and are kept when the inspection finds that folder; else they run again.
  const std::filesystem::path asked = top_folder_form(path);
  auto early_reads = start_beside([asked] { return read_listings(asked); });
  Result<RepositorySnapshot> inspected = inspect_repository_retrying(path);
  ListingReads reads = early_reads.get();
  RepositorySnapshot snapshot = VM_TRY(std::move(inspected));
  if (snapshot.is_bare)
    return std::unexpected(AppError::refused("bare repositories do not have a working tree"));
  if (top_folder_form(snapshot.path) != asked) reads = read_listings(snapshot.path);
  GitOutput tracked = VM_TRY(std::move(reads.tracked));
  GitOutput ignored = VM_TRY(std::move(reads.ignored));
  std::vector<WorkingTreeStatusEntry> status = VM_TRY(std::move(reads.status));

  // The index lists its files in byte order already; the ignored and changed files, fewer as a
  // rule, are sorted apart and merged in. Where a path comes more than once the later source
  // wins: the status over the listings, an ignored file over the index.
  const std::vector<std::string_view> tracked_paths = nul_records(tracked.stdout_bytes);
  const std::vector<std::string_view> ignored_paths = nul_records(ignored.stdout_bytes);
  std::vector<FileTreeEntry> entries;
  entries.reserve(tracked_paths.size() + ignored_paths.size() + status.size());
  for (std::string_view piece : tracked_paths) {
    entries.push_back({text::to_utf8_lossy(piece), FileTreeEntryState::Clean});
  }
  const auto by_path = [](const FileTreeEntry& left, const FileTreeEntry& right) {
    return left.path < right.path;
  };
  if (!std::ranges::is_sorted(entries, by_path)) std::ranges::stable_sort(entries, by_path);
  const auto listed = static_cast<std::ptrdiff_t>(entries.size());
  for (std::string_view piece : ignored_paths) {
    // A folder git did not descend into, such as a nested repository.
    if (piece.ends_with('/')) continue;
    entries.push_back({text::to_utf8_lossy(piece), FileTreeEntryState::Ignored});
  }
  for (WorkingTreeStatusEntry& entry : status) {
    if (entry.path.ends_with('/')) continue;
    FileTreeEntryState state = file_tree_state_of(entry);
    entries.push_back({std::move(entry.path), state});
  }
  std::stable_sort(entries.begin() + listed, entries.end(), by_path);
  std::inplace_merge(entries.begin(), entries.begin() + listed, entries.end(), by_path);

  // Of the entries of one path the last is kept, moved down in place.
  std::size_t kept = 0;
  for (std::size_t at = 0; at < entries.size(); ++at) {
    if (at + 1 < entries.size() && entries[at + 1].path == entries[at].path) continue;
    if (kept != at) entries[kept] = std::move(entries[at]);
    ++kept;
  }
  entries.resize(kept);
  RepositoryFileTree tree{1, generation, std::move(snapshot), std::move(entries)};
  return tree;
}

}  // namespace vellumark
