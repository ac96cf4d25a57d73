// The plans and results of the commit actions as the backend writes them.
import type { ChangedFile } from "../ipc";
import type { RepositorySnapshot } from "../repository/types";

export type { ResetMode } from "../ipc";

export interface PlannedCommit {
  id: string;
  subject: string;
}

export interface ResetPlan {
  contractVersion: number;
  target: string;
  head: string;
  subject: string;
  commits: PlannedCommit[];
  files: ChangedFile[];
  additions: number;
  deletions: number;
  dirtyPaths: string[];
  targetReachableFromHead: boolean;
  recoveryCommand: string;
}

interface CommitPlanFields {
  contractVersion: number;
  commit: string;
  head: string;
  subject: string;
  parents: string[];
  mainline: number | null;
  files: ChangedFile[];
  additions: number;
  deletions: number;
  dirtyPaths: string[];
}

export interface RevertPlan extends CommitPlanFields {
  reachableFromHead: boolean;
}

export interface CherryPickPlan extends CommitPlanFields {
  alreadyReachable: boolean;
}

export interface CherryPickSelectionPlan {
  contractVersion: number;
  head: string;
  commits: CherryPickPlan[];
}

export interface HistoryActionResult {
  contractVersion: number;
  repository: RepositorySnapshot;
  commit: string;
  output: string;
}

export interface UndoRedoResult {
  contractVersion: number;
  repository: RepositorySnapshot;
  message: string;
}
