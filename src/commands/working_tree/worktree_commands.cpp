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
  return lifecycle_reply("list_worktrees", *context.state,
                         [&](RepositorySettingsStore&) { return read_worktree_list(args.path); });
}

Encoded<OpenedRepositoryState> create_worktree(const CommandContext& context,
                                               const contract::CreateWorktreeArguments& args) {
  return lifecycle_reply("create_worktree", *context.state, [&](RepositorySettingsStore& store) {
    return create_linked_worktree(store, {args.path, args.parent, args.directory_name, args.branch,
                                          args.remote, args.new_branch});
  });
}

Result<WorktreeRemovalPlan> plan_worktree_removal(
    const CommandContext&, const contract::PlanWorktreeRemovalArguments& args) {
  return plan_worktree_removal_work(args.path, args.worktree_path);
}

// On the blocking pool: git may take long to delete a large folder, and the window stays usable.
Result<void> remove_worktree(const CommandContext&, const contract::RemoveWorktreeArguments& args) {
  return remove_linked_worktree_at(args.path, args.worktree_path);
}

Result<void> prune_stale_worktree(const CommandContext&,
                                  const contract::PruneStaleWorktreeArguments& args) {
  return prune_worktree_reference(args.path, args.worktree_path);
}

}  // namespace

std::vector<CommandHandler> worktree_commands() {
  return {
      command(list_worktrees),  command(create_worktree),      command(plan_worktree_removal),
      command(remove_worktree), command(prune_stale_worktree),
  };
}

}  // namespace vellumark
