/*
 * Registers the stash commands, the reflog listing and the move of changes between worktrees. Most
 * entries bind a work function directly to its argument fields; the patch query needs an adapter
 * to build its request, and the move needs one to note the change in both worktrees afterwards.
 */
#include "commands/stashes/stash_commands.h"

#include "history/inspection/inspection_records.h"
#include "history/inspection/patch_records.h"
#include "history_actions/undo_recording.h"
#include "reflog/lost_commits.h"
#include "reflog/reflog_records.h"
#include "stashes/stash_application.h"
#include "stashes/stash_creation.h"
#include "stashes/stash_details.h"
#include "stashes/stash_list.h"
#include "stashes/stash_records.h"
#include "working_tree/worktrees/worktree_change_move.h"

namespace vellumark {
namespace {

Result<FilePatchResult> query_stash_file_patch(const CommandContext&,
                                               const contract::QueryStashFilePatchArguments& args) {
  // The request is filled by position, so the values must keep the order of its fields. The
  // whitespace cast relies on both PatchWhitespace enums listing their modes in the same order.
  return query_stash_file_patch_work(
      {args.path, args.reference, args.expected_commit, args.file_path, args.old_path,
       static_cast<PatchWhitespace>(args.whitespace), args.context_lines, args.generation});
}

// Every uncommitted change of one worktree into another, through a kept recovery stash.
Result<void> move_worktree_changes(const CommandContext&,
                                   const contract::MoveWorktreeChangesArguments& args) {
  // A failed move returns here, so neither worktree gets a record of a change that was reported as
  // failed.
  VM_TRY(move_worktree_changes_work(args.path, args.destination));
  // Both worktrees changed, and neither change is kept to be undone.
  record_unrecorded_change(args.path, "Move changes", "moved every change to another worktree");
  // The destination needs its own record, because each call covers just the one path it is given.
  record_unrecorded_change(args.destination, "Move changes",
                           "brought in the changes of another worktree");
  return {};
}

}  // namespace

std::vector<CommandHandler> stash_commands() {
  using namespace contract;
  // Git names stashes by position: after a new stash is created, the former stash@{0} becomes
  // stash@{1}. Commands that act on an existing stash therefore pass expected_commit beside the
  // reference, which lets the work tell whether the name still means the stash the caller saw.
  // Leaving it out could apply or delete a different one.
  return {
      command(read_stash_list, &ListStashesArguments::path),
      command(create_stash_work, &CreateStashArguments::path, &CreateStashArguments::message),
      command(create_staged_stash_work, &CreateStagedStashArguments::path,
              &CreateStagedStashArguments::message),
      command(create_unstaged_stash_work, &CreateUnstagedStashArguments::path,
              &CreateUnstagedStashArguments::message),
      command(apply_stash_work, &ApplyStashArguments::path, &ApplyStashArguments::reference,
              &ApplyStashArguments::expected_commit),
      command(pop_stash_work, &PopStashArguments::path, &PopStashArguments::reference,
              &PopStashArguments::expected_commit),
      command(delete_stash_work, &DeleteStashArguments::path, &DeleteStashArguments::reference,
              &DeleteStashArguments::expected_commit),
      command(rename_stash_work, &RenameStashArguments::path, &RenameStashArguments::reference,
              &RenameStashArguments::expected_commit, &RenameStashArguments::message),
      command(query_stash_details_work, &QueryStashDetailsArguments::path,
              &QueryStashDetailsArguments::reference, &QueryStashDetailsArguments::expected_commit,
              &QueryStashDetailsArguments::generation),
      command(query_stash_file_patch),
      command(list_reflog_work, &ListReflogArguments::path),
      command(move_worktree_changes),
  };
}

}  // namespace vellumark
