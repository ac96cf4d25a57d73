// The records of fast-forward, merge and recovery as the backend writes them (the command
// contract's records), and what the flows read of the execute commands' answers.
export type {
  FastForwardPlan,
  MergeDriver,
  MergeMode,
  MergePlan,
  MergePlanKind,
  MergeResult,
  OperationRecoveryAction,
  OperationRecoveryPlan,
  RecoveryCommit,
  RepositoryState,
} from "../ipc";

// What execute_merge, execute_merge_into_branch and execute_fast_forward answer is MergeResult;
// execute_operation_recovery answers the repository as any repository action does.
export type { RepositoryActionResult as RecoveryResult } from "../ipc";
