// The plans of the commit actions as the backend writes them (the command contract's records),
// and what the flows read of the execute commands' answers.
import type { RepositorySnapshot } from "../repository/types";

export type { CherryPickPlan, CherryPickSelectionPlan, PlannedCommit, ResetMode, ResetPlan, RevertPlan } from "../ipc";

export interface HistoryActionResult {
  repository: RepositorySnapshot;
  /** The commit the action produced or moved to. */
  commit: string;
}

export interface UndoRedoResult {
  repository: RepositorySnapshot;
  /** "Undid …" or "Redid …", naming the action. */
  message: string;
}
