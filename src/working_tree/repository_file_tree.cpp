#include "working_tree/repository_file_tree.h"

#include <map>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_ls_files.h"
#include "git_command/verbs/git_output_records.h"
#include "repository/inspect_repository.h"
#include "text/utf8.h"
#include "working_tree/cli_status.h"

namespace vellumark {
namespace {

template <typename Visit>
void for_each_nul_piece(std::string_view output, Visit visit) {
  for (std::string_view piece : nul_records(output)) visit(piece);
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
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(path));
  if (snapshot.is_bare)
    return std::unexpected(AppError::git_failed("bare repositories do not have a working tree"));
  GitOutput tracked = VM_TRY(run_git_checked(ls_files_run(snapshot.path)));
  // Without --directory git lists every file inside an ignored folder on its own.
  GitOutput ignored = VM_TRY(run_git_checked(ignored_files_run(snapshot.path, false)));
  std::vector<WorkingTreeStatusEntry> status = VM_TRY(read_cli_status_records(snapshot.path));

  std::map<std::string, FileTreeEntryState> states;  // byte order, one state per path
  for_each_nul_piece(tracked.stdout_bytes, [&](std::string_view piece) {
    states[text::to_utf8_lossy(piece)] = FileTreeEntryState::Clean;
  });
  for_each_nul_piece(ignored.stdout_bytes, [&](std::string_view piece) {
    // A folder git did not descend into, such as a nested repository.
    if (piece.ends_with('/')) return;
    states[text::to_utf8_lossy(piece)] = FileTreeEntryState::Ignored;
  });
  for (const WorkingTreeStatusEntry& entry : status) {
    if (entry.path.ends_with('/')) continue;
    states[entry.path] = file_tree_state_of(entry);
  }

  RepositoryFileTree tree{1, generation, std::move(snapshot), {}};
  tree.entries.reserve(states.size());
  for (auto& [entry_path, state] : states) tree.entries.push_back({entry_path, state});
  return tree;
}

}  // namespace vellumark
