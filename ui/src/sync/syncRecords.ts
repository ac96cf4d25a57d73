// The plans of pulling and pushing the checked-out branch, as the flows read them.
import type { RebasePlan } from "../ipc/generated/commandResults";

export type { PullPlan as PullPlanView, PushPlan as PushPlanView } from "../ipc/generated/commandResults";

/** The answer of every command that talks to a remote; pushing the tags on one commit also counts them. */
export type { RepositoryActionResult as RemoteActionResult, TagsOnCommitPushResult } from "../ipc/generated/commandResults";

export type RebasePlanView = Pick<RebasePlan, "head" | "target" | "kind">;

export type { SyncOperation } from "../store/workspaceTransitions";
