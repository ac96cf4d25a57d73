// The records the backend sends about repositories, as the interface reads them.

export type RepositoryHead =
  | { kind: "branch"; name: string; commit?: string | null }
  | { kind: "detached"; commit: string }
  | { kind: "unborn"; name: string };

export interface RepositoryRemote {
  name: string;
  fetchUrl?: string | null;
  pushUrl?: string | null;
}

export interface RepositorySnapshot {
  name: string;
  path: string;
  worktreePath?: string | null;
  gitDirectory?: string | null;
  gitCommonDirectory?: string | null;
  head: RepositoryHead;
  branches: number;
  tags: number;
  isBare: boolean;
  repositoryState: string;
  remotes: RepositoryRemote[];
}

export interface RecentRepository {
  path: string;
  name: string;
  available: boolean;
  repository: RepositorySnapshot | null;
}

/** A path named on the command line that did not open, and the open's message. */
export interface LaunchFailure {
  path: string;
  message: string;
}

export interface RepositoryBootstrapState {
  currentRepository: RepositorySnapshot | null;
  openRepositories: RepositorySnapshot[];
  recentRepositories: RecentRepository[];
  launchFailure?: LaunchFailure | null;
}

export interface OpenedRepositoryState {
  currentRepository: RepositorySnapshot;
  recentRepositories: RecentRepository[];
}

export interface RepositoryActionResult {
  repository: RepositorySnapshot;
  output?: string;
}

export interface WorkingTreeStatusEntry {
  path: string;
  oldPath?: string | null;
  indexStatus?: string | null;
  worktreeStatus?: string | null;
  staged: boolean;
  unstaged: boolean;
  untracked: boolean;
  ignored: boolean;
  conflicted: boolean;
  stagedAdditions?: number | null;
  stagedDeletions?: number | null;
  unstagedAdditions?: number | null;
  unstagedDeletions?: number | null;
  [field: string]: unknown;
}

export interface GitOperationLogEntry {
  id: number;
  repositoryPath: string;
  command: string;
  succeeded: boolean;
  output: string;
  finishedAt: number;
  automatic: boolean;
  completed: boolean;
}

export interface WorktreeRecord {
  path: string;
  name: string;
  branch?: string | null;
  sourceBranch?: string | null;
  stale?: boolean;
  prunable?: boolean;
  bare?: boolean;
  [field: string]: unknown;
}

// A path compared the same whichever separator the platform wrote.
export function samePath(left: string | null | undefined, right: string | null | undefined): boolean {
  if (left == null || right == null) return false;
  return left.replace(/\\/g, "/") === right.replace(/\\/g, "/");
}
