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

using StashList = Result<std::vector<StashEntry>>;

StashList list_stashes(const CommandContext&, const contract::ListStashesArguments& args) {
  return read_stash_list(args.path);
}

StashList create_stash(const CommandContext&, const contract::CreateStashArguments& args) {
  return create_stash_work(args.path, args.message);
}

StashList create_staged_stash(const CommandContext&,
                              const contract::CreateStagedStashArguments& args) {
  return create_staged_stash_work(args.path, args.message);
}

StashList create_unstaged_stash(const CommandContext&,
                                const contract::CreateUnstagedStashArguments& args) {
  return create_unstaged_stash_work(args.path, args.message);
}

StashList apply_stash(const CommandContext&, const contract::ApplyStashArguments& args) {
  return apply_stash_work(args.path, args.reference, args.expected_commit);
}

StashList pop_stash(const CommandContext&, const contract::PopStashArguments& args) {
  return pop_stash_work(args.path, args.reference, args.expected_commit);
}

StashList delete_stash(const CommandContext&, const contract::DeleteStashArguments& args) {
  return delete_stash_work(args.path, args.reference, args.expected_commit);
}

StashList rename_stash(const CommandContext&, const contract::RenameStashArguments& args) {
  return rename_stash_work(args.path, args.reference, args.expected_commit, args.message);
}

Result<CommitDetailsResult> query_stash_details(const CommandContext&,
                                                const contract::QueryStashDetailsArguments& args) {
  return query_stash_details_work(args.path, args.reference, args.expected_commit, args.generation);
}

Result<FilePatchResult> query_stash_file_patch(const CommandContext&,
                                               const contract::QueryStashFilePatchArguments& args) {
  return query_stash_file_patch_work(
      {args.path, args.reference, args.expected_commit, args.file_path, args.old_path,
       static_cast<PatchWhitespace>(args.whitespace), args.context_lines, args.generation});
}

Result<std::vector<ReflogEntry>> list_reflog(const CommandContext&,
                                             const contract::ListReflogArguments& args) {
  return list_reflog_work(args.path);
}

// Every uncommitted change of one worktree into another, through a kept recovery stash.
Result<void> move_worktree_changes(const CommandContext&,
                                   const contract::MoveWorktreeChangesArguments& args) {
  VM_TRY(move_worktree_changes_work(args.path, args.destination));
  // Both worktrees changed, and neither change is kept to be undone.
  record_unrecorded_change(args.path, "Move changes", "moved every change to another worktree");
  record_unrecorded_change(args.destination, "Move changes",
                           "brought in the changes of another worktree");
  return {};
}

}  // namespace

std::vector<CommandHandler> stash_commands() {
  return {
      command(list_stashes),           command(create_stash), command(create_staged_stash),
      command(create_unstaged_stash),  command(apply_stash),  command(pop_stash),
      command(delete_stash),           command(rename_stash), command(query_stash_details),
      command(query_stash_file_patch), command(list_reflog),  command(move_worktree_changes),
  };
}

}  // namespace vellumark
