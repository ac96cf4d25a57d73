// The commands that change a repository and therefore run one after another per repository
// path. Every other command, including some that change a repository, runs at once.
export const MUTATING_COMMANDS: ReadonlySet<string> = new Set([
  "begin_commit_reorder_session",
  "finish_commit_reorder_session",
  "execute_commit_reorder",
  "execute_drop_commit",
  "execute_interactive_rebase_action",
  "execute_interactive_rebase_todo",
  "cleanup_stale_interactive_rebase_plan_state",
  "execute_cherry_pick",
  "execute_cherry_pick_selection",
  "execute_rebase_selection",
  "execute_revert",
  "execute_reset",
  "execute_fast_forward",
  "execute_rebase",
  "execute_merge",
  "execute_rebase_branch",
  "execute_undo_action",
  "execute_redo_action",
  "squash_commits",
  "delete_branch_and_worktree",
  "add_remote",
  "update_remote",
  "remove_remote",
  "create_worktree",
  "create_hosting_pr_worktree",
  "remove_worktree",
  "fetch_all_remotes",
  "reconcile_upstream_tags",
  "execute_pull",
  "execute_push",
  "push_branch",
  "push_workflow_branch",
  "force_push_branch_with_lease",
  "execute_stack_push",
  "push_tag",
  "push_tags_on_commit",
  "push_scoped_tags",
  "delete_remote_tag",
  "delete_remote_branch",
  "stage_working_tree_paths",
  "stage_all_working_tree_changes",
  "unstage_working_tree_paths",
  "untrack_working_tree_paths",
  "add_working_tree_path_to_gitignore",
  "discard_working_tree_path",
  "discard_all_working_tree_changes",
  "commit_working_tree",
  "edit_commit_message",
  "apply_working_tree_hunk",
  "apply_working_tree_line",
  "edit_working_tree_line",
  "split_working_tree_line",
  "merge_working_tree_line_with_previous",
  "merge_working_tree_line_with_next",
  "move_working_tree_line",
  "initialize_repository",
  "execute_branch_checkout",
  "execute_branch_upstream_reset",
  "execute_commit_checkout",
  "create_branch",
  "reset_existing_branch",
  "delete_branch",
  "create_tag",
  "rename_branch",
  "change_branch_upstream",
  "rename_tag",
  "delete_tag",
  "create_stash",
  "create_staged_stash",
  "create_unstaged_stash",
  "apply_stash",
  "pop_stash",
  "delete_stash",
  "rename_stash",
]);

export interface MutationQueue {
  enqueue<T>(command: string, args: unknown, start: () => Promise<T>): Promise<T>;
  // The paths whose chain of queued calls is unfinished.
  pendingPaths(): string[];
}

// Listed commands for one path (taken exactly as passed) start only when the previous one has
// settled, whatever its outcome; the map holds a path only while its chain is unfinished.
export function createMutationQueue(mutating: ReadonlySet<string> = MUTATING_COMMANDS): MutationQueue {
  const tails = new Map<string, Promise<void>>();

  return {
    enqueue<T>(command: string, args: unknown, start: () => Promise<T>): Promise<T> {
      const path =
        args !== null && typeof args === "object" && typeof (args as { path?: unknown }).path === "string"
          ? (args as { path: string }).path
          : undefined;
      if (path === undefined || !mutating.has(command)) return start();

      const previous = tails.get(path) ?? Promise.resolve();
      const call = previous.then(start);
      const tail = call.then(
        () => undefined,
        () => undefined,
      );
      tails.set(path, tail);
      void tail.then(() => {
        if (tails.get(path) === tail) tails.delete(path);
      });
      return call;
    },
    pendingPaths: () => [...tails.keys()],
  };
}
