// The plan the three rebase flows are shown (plan_rebase, plan_rebase_branch and
// plan_rebase_selection all answer it) and what they read of the execute commands' answers.
import type { ChangedFile, PlannedCommit } from "../ipc";
import type { HistoryActionResult } from "./actionRecords";

export type RebasePlanKind = "alreadyUpToDate" | "fastForward" | "rebase";

export interface RebasePlan {
  contractVersion: number;
  /** The commit the branch is rebased onto, in full. */
  target: string;
  /** The target as it was given, trimmed: the texts and the undo label name it so. */
  targetName: string;
  /** The tip being rebased when the plan was made. */
  head: string;
  mergeBase: string;
  subject: string;
  kind: RebasePlanKind;
  commits: PlannedCommit[];
  files: ChangedFile[];
  additions: number;
  deletions: number;
  dirtyPaths: string[];
}

export type RebaseResult = HistoryActionResult;
