// What a new worktree starts from: the current reference of a repository, a branch (local or
// only on a remote) or a commit, and whether the worktree must get a branch of its own.
import type { RepositorySnapshot, WorktreeRecord } from "../repository/types";
import { id7 } from "../common/shownIds";

export interface CreationSource {
  /** A branch name, or for a commit source (and a detached HEAD) a commit id. */
  branch: string;
  /** The remote when the branch exists only as a remote-tracking branch. */
  remote: string | null;
  createBranchFromSource: boolean;
  /** The branch is checked out already, so git needs a new branch for the worktree. */
  requiresIsolatedBranch: boolean;
  sourceIsCommit: boolean;
  /** The source is the detached HEAD of a repository. */
  detached?: boolean;
  sourceLabel?: string;
  /** A pull request's head: the worktree is made by fetching it from GitHub's remote. */
  pullRequest?: { repository: string; number: number; headSha: string };
}

export const UNBORN_REFUSAL = "Create a commit before creating a worktree.";

/** The current reference of a repository; a string is the refusal shown for an unborn HEAD. */
export function headSource(repository: RepositorySnapshot): CreationSource | string {
  const head = repository.head;
  if (head.kind === "unborn") return UNBORN_REFUSAL;
  if (head.kind === "detached") {
    return {
      branch: head.commit,
      remote: null,
      createBranchFromSource: false,
      requiresIsolatedBranch: false,
      sourceIsCommit: false,
      detached: true,
      sourceLabel: `detached ${id7(head.commit)}`,
    };
  }
  return { branch: head.name, remote: null, createBranchFromSource: true, requiresIsolatedBranch: true, sourceIsCommit: false, sourceLabel: head.name };
}

export interface BranchContext {
  localBranches: readonly string[];
  /** The branch checked out in the repository the dialog is opened in. */
  checkedOutBranch: string | null;
  worktrees: readonly WorktreeRecord[];
}

export function branchSource(branch: string, remote: string | null, context: BranchContext): CreationSource {
  if (remote !== null && !context.localBranches.includes(branch)) {
    return { branch, remote, createBranchFromSource: false, requiresIsolatedBranch: false, sourceIsCommit: false };
  }
  const here = branch === context.checkedOutBranch;
  const elsewhere = context.worktrees.some((worktree) => worktree.branch === branch);
  return { branch, remote: null, createBranchFromSource: here, requiresIsolatedBranch: here || elsewhere, sourceIsCommit: false };
}

export function commitSource(commit: string): CreationSource {
  return {
    branch: commit,
    remote: null,
    createBranchFromSource: false,
    requiresIsolatedBranch: false,
    sourceIsCommit: true,
    sourceLabel: `Commit ${id7(commit)}`,
  };
}

/** A pull request's head as a commit source: "{repository}#{number} · {head branch}". */
export function pullRequestSource(repository: string, number: number, headSha: string, headBranch: string): CreationSource {
  return {
    branch: headSha,
    remote: null,
    createBranchFromSource: false,
    requiresIsolatedBranch: false,
    sourceIsCommit: true,
    sourceLabel: `${repository}#${number} · ${headBranch}`,
    pullRequest: { repository, number, headSha },
  };
}

/** The line under the dialog's title, and the starting point's entry for the source. */
export function sourceTitle(source: CreationSource): string {
  if (source.sourceLabel) return source.sourceLabel;
  return source.remote ? `${source.remote}/${source.branch}` : source.branch;
}
