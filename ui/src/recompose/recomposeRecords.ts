// The records of the recomposition and interactive-rebase commands: the contract's where the
// backend describes them, written out here for the commands it does not build yet.
import type { PlannedCommit } from "../ipc";
import type { HistoryActionResult } from "../actions/actionRecords";

export type { HistoryActionResult, PlannedCommit };
export type { CommitReorderPlan, CommitReorderSession, InteractiveRebaseActionPlan, InteractiveRebaseTodoPlan, RebaseBaseCandidate } from "../ipc";

export interface CommitMessageEditPlan {
  commit: string;
  head: string;
  subject: string;
  body: string;
  remoteRefs: string[];
}
