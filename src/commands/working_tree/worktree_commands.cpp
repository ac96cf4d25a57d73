/*
 * Builds the handler list for linked worktrees, in two shapes. Listing and creating are small
 * wrappers that hand lifecycle_reply the command's name, the shared state and a lambda with the
 * actual work. The removal's plan, the removal and the pruning bind a work function directly to
 * members of its argument record.
 */
#include "commands/working_tree/worktree_commands.h"

#include "commands/repository_lifecycle.h"
#include "repository/repository_records.h"
#include "working_tree/worktree_list.h"
#include "working_tree/worktrees/worktree_creation.h"
#include "working_tree/worktrees/worktree_removal.h"

namespace vellumark {
namespace {

Encoded<std::vector<WorktreeListEntry>> list_worktrees(
    const CommandContext& context, const contract::ListWorktreesArguments& args) {
  // The path alone decides the list, so the settings store that the lambda has to accept stays
  // unnamed.
  return lifecycle_reply("list_worktrees", *context.state,
                         [&](RepositorySettingsStore&) { return read_worktree_list(args.path); });
}

Encoded<OpenedRepositoryState> create_worktree(const CommandContext& context,
                                               const contract::CreateWorktreeArguments& args) {
  return lifecycle_reply("create_worktree", *context.state, [&](RepositorySettingsStore& store) {
    // Filled by position: an entry moved here would land in another field of the request.
    return create_linked_worktree(store, {args.path, args.parent, args.directory_name, args.branch,
                                          args.remote, args.new_branch});
  });
}

}  // namespace

std::vector<CommandHandler> worktree_commands() {
  using namespace contract;
  return {
      command(list_worktrees),
      command(create_worktree),
      command(plan_worktree_removal_work, &PlanWorktreeRemovalArguments::path,
              &PlanWorktreeRemovalArguments::worktree_path),
      // On the blocking pool: git may take long to delete a large folder, and the window stays
      // usable.
      command(remove_linked_worktree_at, &RemoveWorktreeArguments::path,
              &RemoveWorktreeArguments::worktree_path),
      command(prune_worktree_reference, &PruneStaleWorktreeArguments::path,
              &PruneStaleWorktreeArguments::worktree_path),
  };
}

}  // namespace vellumark
