// Merging a worktree's branch back into the branch it was made from: found from the listing,
// run in the worktree where that branch is checked out.
import type { RepositorySnapshot, WorktreeRecord } from "../repository/types";
import { samePath } from "../repository/types";

export interface MergeBackTarget {
  worktreeBranch: string;
  source: string;
  /** The worktree where the source branch is checked out; the merge runs there. */
  sourceWorktree: WorktreeRecord;
}

const WORKTREE_BRANCH_PREFIX = "worktree/";

/** The recorded source of the active worktree's branch, else the name after "worktree/". */
export function mergeBackTarget(repository: RepositorySnapshot, worktrees: readonly WorktreeRecord[]): MergeBackTarget | null {
  const head = repository.head;
  if (head.kind !== "branch") return null;
  const active = worktrees.find((worktree) => samePath(worktree.path, repository.worktreePath ?? repository.path));
  const source =
    active?.sourceBranch || (head.name.startsWith(WORKTREE_BRANCH_PREFIX) ? head.name.slice(WORKTREE_BRANCH_PREFIX.length) : "");
  if (!source || source === head.name) return null;
  const sourceWorktree = worktrees.find((worktree) => worktree.branch === source && !worktree.stale && !worktree.bare);
  return sourceWorktree ? { worktreeBranch: head.name, source, sourceWorktree } : null;
}
