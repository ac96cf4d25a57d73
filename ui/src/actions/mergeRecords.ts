// The records of fast-forward, merge and recovery as the backend writes them. The command
// contract does not describe these replies yet, so they are spelled out here.
import type { RepositorySnapshot } from "../repository/types";
import type { ChangedFile, MergeMode, OperationRecoveryAction, PlannedCommit, RepositoryState } from "../ipc";

export type { MergeMode, OperationRecoveryAction, RepositoryState };

export interface FastForwardPlan {
  contractVersion: number;
  target: string;
  head: string;
  branch: string;
  subject: string;
  commits: PlannedCommit[];
  files: ChangedFile[];
  additions: number;
  deletions: number;
  dirtyPaths: string[];
  fastForwardPossible: boolean;
}

export type MergePlanKind = "alreadyUpToDate" | "fastForward" | "mergeCommit" | "conflict";

export interface MergePlan {
  contractVersion: number;
  target: string;
  targetName: string;
  head: string;
  mergeBase: string;
  subject: string;
  kind: MergePlanKind;
  commits: PlannedCommit[];
  files: ChangedFile[];
  additions: number;
  deletions: number;
  dirtyPaths: string[];
}

/** What execute_merge, execute_merge_into_branch and execute_fast_forward answer. */
export interface MergeResult {
  repository: RepositorySnapshot;
  commit: string;
  output?: string;
}

export interface MergeDriver {
  path: string;
  name: string;
}

export interface RecoveryCommit {
  id: string;
  shortId: string;
  authorName: string;
  authorEmail: string;
  authoredAt: number;
  subject: string;
}

export interface OperationRecoveryPlan {
  contractVersion: number;
  state: RepositoryState;
  conflictedPaths: string[];
  rerereEnabled: boolean;
  rerereAutoupdate: boolean;
  mergeDrivers: MergeDriver[];
  commits: RecoveryCommit[];
  canContinue: boolean;
  canSkip: boolean;
  canAbort: boolean;
  continueCommand: string | null;
  skipCommand: string | null;
  abortCommand: string | null;
  safetyRef: string | null;
  originalHead: string | null;
}

export interface RecoveryResult {
  repository: RepositorySnapshot;
  output?: string;
}
