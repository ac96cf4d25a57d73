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
namespace {

Result<void> create_worktree_file(const CommandContext&,
                                  const contract::CreateWorktreeFileArguments& args) {
  return create_worktree_file_work(args.path, args.file_path);
}

Result<void> create_worktree_directory(const CommandContext&,
                                       const contract::CreateWorktreeDirectoryArguments& args) {
  return create_worktree_directory_work(args.path, args.directory_path);
}

Result<void> rename_worktree_entry(const CommandContext&,
                                   const contract::RenameWorktreeEntryArguments& args) {
  return rename_worktree_entry_work(args.path, args.old_path, args.new_path);
}

Result<void> delete_worktree_entry(const CommandContext&,
                                   const contract::DeleteWorktreeEntryArguments& args) {
  return delete_worktree_entry_work(args.path, args.entry_path, args.is_directory);
}

Result<ImagePreview> load_worktree_image_preview(
    const CommandContext&, const contract::LoadWorktreeImagePreviewArguments& args) {
  return read_worktree_image_preview(args.path, args.file_path);
}

Result<void> stage_working_tree_paths(const CommandContext&,
                                      const contract::StageWorkingTreePathsArguments& args) {
  return stage_working_tree_paths_work(args.path, args.paths);
}

Result<void> stage_all_working_tree_changes(
    const CommandContext&, const contract::StageAllWorkingTreeChangesArguments& args) {
  return stage_all_working_tree_changes_work(args.path);
}

Result<void> unstage_working_tree_paths(const CommandContext&,
                                        const contract::UnstageWorkingTreePathsArguments& args) {
  return unstage_working_tree_paths_work(args.path, args.paths);
}

Result<void> discard_working_tree_path(const CommandContext&,
                                       const contract::DiscardWorkingTreePathArguments& args) {
  return discard_working_tree_path_work(args.path, args.file_path, args.expected_worktree);
}

// What a discard question stands for; the discard itself then takes it back.
Result<std::string> plan_working_tree_discard(
    const CommandContext&, const contract::PlanWorkingTreeDiscardArguments& args) {
  return discard_confirmation_fingerprint(args.path, args.file_path);
}

Result<void> discard_all_working_tree_changes(
    const CommandContext&, const contract::DiscardAllWorkingTreeChangesArguments& args) {
  return discard_all_working_tree_changes_work(args.path, args.expected_worktree);
}

Result<void> untrack_working_tree_paths(const CommandContext&,
                                        const contract::UntrackWorkingTreePathsArguments& args) {
  return untrack_working_tree_paths_work(args.path, args.paths);
}

Result<void> add_working_tree_path_to_gitignore(
    const CommandContext&, const contract::AddWorkingTreePathToGitignoreArguments& args) {
  return add_working_tree_path_to_gitignore_work(args.path, args.file_path);
}

Result<void> open_merge_tool(const CommandContext&, const contract::OpenMergeToolArguments& args) {
  return open_merge_tool_work(args.path, args.file_path);
}

}  // namespace

std::vector<CommandHandler> working_tree_action_commands() {
  return {
      command(create_worktree_file),
      command(create_worktree_directory),
      command(rename_worktree_entry),
      command(delete_worktree_entry),
      command(load_worktree_image_preview),
      command(stage_working_tree_paths),
      command(stage_all_working_tree_changes),
      command(unstage_working_tree_paths),
      command(discard_working_tree_path),
      command(plan_working_tree_discard),
      command(discard_all_working_tree_changes),
      command(untrack_working_tree_paths),
      command(add_working_tree_path_to_gitignore),
      command(open_merge_tool),
  };
}

}  // namespace vellumark
