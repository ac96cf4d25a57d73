/*
 * Connects each command of this group to the function that carries it out, with no logic of its
 * own in between. Every entry pairs a work function with pointers to members of that command's
 * argument record, beginning with its path member. A new command therefore needs a work function,
 * an argument record and an entry in this one list.
 */
#include "commands/working_tree_actions/working_tree_action_commands.h"

#include "working_tree/actions/discard_changes.h"
#include "working_tree/actions/gitignore_entry.h"
#include "working_tree/actions/image_preview.h"
#include "working_tree/actions/image_preview_records.h"
#include "working_tree/actions/merge_tool.h"
#include "working_tree/actions/stage_paths.h"
#include "working_tree/actions/untrack_paths.h"
#include "working_tree/actions/worktree_entries.h"

namespace vellumark {

// The work functions are handed over here, not called.
std::vector<CommandHandler> working_tree_action_commands() {
  using namespace contract;
  // The member pointers follow the order of the work function's parameters. Rename, for example,
  // names the old path before the new one; swapping the two could still compile and would rename
  // the wrong way round. Both discard commands also pass expected_worktree, which ties the discard
  // to the state the user was asked about, so it must stay in their entries.
  return {
      command(create_worktree_file_work, &CreateWorktreeFileArguments::path,
              &CreateWorktreeFileArguments::file_path),
      command(create_worktree_directory_work, &CreateWorktreeDirectoryArguments::path,
              &CreateWorktreeDirectoryArguments::directory_path),
      command(rename_worktree_entry_work, &RenameWorktreeEntryArguments::path,
              &RenameWorktreeEntryArguments::old_path, &RenameWorktreeEntryArguments::new_path),
      command(delete_worktree_entry_work, &DeleteWorktreeEntryArguments::path,
              &DeleteWorktreeEntryArguments::entry_path,
              &DeleteWorktreeEntryArguments::is_directory),
      command(read_worktree_image_preview, &LoadWorktreeImagePreviewArguments::path,
              &LoadWorktreeImagePreviewArguments::file_path),
      command(stage_working_tree_paths_work, &StageWorkingTreePathsArguments::path,
              &StageWorkingTreePathsArguments::paths),
      command(stage_all_working_tree_changes_work, &StageAllWorkingTreeChangesArguments::path),
      command(unstage_working_tree_paths_work, &UnstageWorkingTreePathsArguments::path,
              &UnstageWorkingTreePathsArguments::paths),
      command(discard_working_tree_path_work, &DiscardWorkingTreePathArguments::path,
              &DiscardWorkingTreePathArguments::file_path,
              &DiscardWorkingTreePathArguments::expected_worktree),
      // What a discard question stands for; the discard itself then takes it back.
      command(discard_confirmation_fingerprint, &PlanWorkingTreeDiscardArguments::path,
              &PlanWorkingTreeDiscardArguments::file_path),
      command(discard_all_working_tree_changes_work, &DiscardAllWorkingTreeChangesArguments::path,
              &DiscardAllWorkingTreeChangesArguments::expected_worktree),
      command(untrack_working_tree_paths_work, &UntrackWorkingTreePathsArguments::path,
              &UntrackWorkingTreePathsArguments::paths),
      command(add_working_tree_path_to_gitignore_work,
              &AddWorkingTreePathToGitignoreArguments::path,
              &AddWorkingTreePathToGitignoreArguments::file_path),
      command(open_merge_tool_work, &OpenMergeToolArguments::path,
              &OpenMergeToolArguments::file_path),
  };
}

}  // namespace vellumark
