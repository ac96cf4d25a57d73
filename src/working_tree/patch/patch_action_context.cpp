/*
 * Resolves a call and a path to the repository, its optional working-tree root and the matching
 * status entry. A path without an entry is no error here: `entry` stays empty and the caller
 * decides.
 */
#include "working_tree/patch/patch_action_context.h"

#include <algorithm>

#include "history/inspection/patch_diff.h"
#include "working_tree/cli_status.h"
#include "working_tree/working_tree_repository.h"

namespace vellumark {

Result<PatchActionTarget> read_patch_action_target(const CallContext& call,
                                                   const std::string& file_path) {
  // Refused before the repository is inspected, as no file name can hold a NUL byte.
  if (path_holds_nul(file_path)) return std::unexpected(path_with_nul_error());
  RepositorySnapshot snapshot = VM_TRY(inspect_working_tree_repository_kept(call));
  PatchActionTarget target;
  target.repository = snapshot.path;
  if (snapshot.worktree_path) target.root = std::filesystem::path(*snapshot.worktree_path);
  std::vector<WorkingTreeStatusEntry> entries = VM_TRY(read_cli_status_records(target.repository));
  auto found = std::find_if(entries.begin(), entries.end(),
                            [&](const WorkingTreeStatusEntry& e) { return e.path == file_path; });
  if (found != entries.end()) target.entry = std::move(*found);
  return target;
}

std::vector<std::string> entry_snapshot_paths(const WorkingTreeStatusEntry& entry) {
  std::vector<std::string> paths = {entry.path};
  // A rename from a.txt to b.txt gives both paths; an equal old path is not listed twice.
  if (entry.old_path && *entry.old_path != entry.path) paths.push_back(*entry.old_path);
  return paths;
}

}  // namespace vellumark
