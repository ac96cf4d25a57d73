// The plan the three rebase flows are shown (plan_rebase, plan_rebase_branch and
// plan_rebase_selection all answer it, as the command contract writes it) and what they read
// of the execute commands' answers.
import type { HistoryActionResult } from "./actionRecords";

export type { RebasePlan, RebasePlanKind } from "../ipc";

export type RebaseResult = HistoryActionResult;
