// The plans of pulling and pushing the checked-out branch, as the flows read them.
import type { RebasePlan } from "../ipc/generated/commandResults";
import type { RepositorySnapshot } from "../repository/types";

export type { PullPlan as PullPlanView, PushPlan as PushPlanView } from "../ipc/generated/commandResults";

/** The answer of every command that talks to a remote. */
export interface RemoteActionResult {
  repository: RepositorySnapshot;
  output: string;
}

/** The answer of pushing the tags on one commit. */
export interface TagsOnCommitPushResult extends RemoteActionResult {
  pushedTags: number;
  skippedTags: number;
}

export type RebasePlanView = Pick<RebasePlan, "head" | "target" | "kind">;

export type { SyncOperation } from "../store/workspaceTransitions";
