// The records of fast-forward, merge and recovery as the backend writes them (the command
// contract's records), and what the flows read of the execute commands' answers.
import type { RepositorySnapshot } from "../repository/types";

export type {
  FastForwardPlan,
  MergeDriver,
  MergeMode,
  MergePlan,
  MergePlanKind,
  OperationRecoveryAction,
  OperationRecoveryPlan,
  RecoveryCommit,
  RepositoryState,
} from "../ipc";

/** What execute_merge, execute_merge_into_branch and execute_fast_forward answer. */
export interface MergeResult {
  repository: RepositorySnapshot;
  commit: string;
}

export interface RecoveryResult {
  repository: RepositorySnapshot;
}
