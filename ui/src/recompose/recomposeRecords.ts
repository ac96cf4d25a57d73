// The records of the recomposition and interactive-rebase commands as the backend writes them,
// for the commands whose records the generated contract does not describe yet.
import type { PlannedCommit } from "../ipc";
import type { HistoryActionResult } from "../actions/actionRecords";

export type { HistoryActionResult, PlannedCommit };

export interface CommitReorderSession {
  branch: string;
  startTip: string;
  safetyRef: string;
}

export interface CommitReorderPlan {
  source: string;
  target: string;
  head: string;
  base: string;
  commits: PlannedCommit[];
  dirtyPaths: string[];
}

export interface InteractiveRebaseActionPlan {
  action: "fixup" | "edit";
  /** Sorted as text, not in history order. */
  selected: string[];
  head: string;
  base: string;
  commits: PlannedCommit[];
  dirtyPaths: string[];
}

export interface RebaseBaseCandidate {
  name: string;
  commit: string;
  commitCount: number;
}

export interface InteractiveRebaseTodoPlan {
  head: string;
  base: string;
  baseCandidates: RebaseBaseCandidate[];
  /** Oldest first, in the order the rebase applies them. */
  commits: PlannedCommit[];
  dirtyPaths: string[];
}

export interface CommitMessageEditPlan {
  commit: string;
  head: string;
  subject: string;
  body: string;
  remoteRefs: string[];
}
