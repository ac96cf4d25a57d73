// The plans of the commit actions as the backend writes them (the command contract's records),
// and what the flows read of the execute commands' answers.
export type {
  CherryPickPlan,
  CherryPickSelectionPlan,
  HistoryActionResult,
  PlannedCommit,
  ResetMode,
  ResetPlan,
  RevertPlan,
  UndoRedoResult,
} from "../ipc";
