#include "working_tree/actions/merge_tool.h"

#include <vector>

#include "git_command/tracked_git_operation.h"
#include "git_command/verbs/git_mergetool.h"
#include "history_actions/undo_recording.h"
#include "working_tree/line_counts.h"
#include "working_tree/working_tree_repository.h"

namespace vellumark {

Result<void> open_merge_tool_work(const std::string& path, const std::string& file_path) {
  RepositorySnapshot snapshot = VM_TRY(inspect_working_tree_repository(path));
  std::vector<WorkingTreeStatusEntry> entries =
      VM_TRY(working_tree_status_with_counts(snapshot.path));
  for (const WorkingTreeStatusEntry& entry : entries) {
    if (entry.path != file_path) continue;
    if (!entry.conflicted) {
      return std::unexpected(AppError::git_failed("selected file is no longer conflicted"));
    }
    Result<std::string> ran =
        run_tracked_git_operation(snapshot.path, mergetool_arguments(file_path), false);
    // The tool may have written and staged the file even when it then failed.
    record_unrecorded_change(snapshot.path, "Merge tool", "changed a conflicted file");
    VM_TRY(std::move(ran));
    return {};
  }
  return std::unexpected(AppError::git_failed("selected file is no longer changed"));
}

}  // namespace vellumark
