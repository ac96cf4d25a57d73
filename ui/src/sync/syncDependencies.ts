// What the checkout, pull, push and remote flows need of the window and the backend, and the
// frame they run in: the common action frame, with the operation log read before the remote
// call.
import { runRepositoryAction, type ActionDialogs, type ActionDone, type ActionHost } from "../actions/actionFrame";
import type { FailureContext } from "../ipc/failurePresentation";
import type { BranchCheckoutResult, BranchCheckoutPlan, BranchUpstreamResetPlanResult } from "../ipc/generated/commandResults";
import type {
  BranchCheckoutMode,
  FetchTagMode,
  PushMode,
  StackPushPlan,
  TagReconciliationPlan,
  TagsOnCommitPlan,
} from "../ipc/generated/commandArguments";
import type { TagPlans } from "../refresh/tagPlans";
import type { RepositorySnapshot } from "../repository/types";
import type { PullPlanView, PushPlanView, RebasePlanView, RemoteActionResult, SyncOperation, TagsOnCommitPushResult } from "./syncRecords";
import type { SyncPrompts } from "./syncPrompts";

export interface SyncBackend {
  fetchAllRemotes(args: { path: string; automatic: boolean; prune: boolean; tags: FetchTagMode }): Promise<RemoteActionResult>;
  planPull(args: { path: string }): Promise<PullPlanView>;
  executePull(args: { path: string; expectedHead: string; expectedUpstream: string; expectedUpstreamTarget: string | null }): Promise<RemoteActionResult>;
  pullBranch(args: { path: string; branch: string; remote: string }): Promise<RemoteActionResult>;
  pullLocalBranch(args: { path: string; branch: string; expectedUpstream: string }): Promise<RemoteActionResult>;
  planPush(args: { path: string }): Promise<PushPlanView>;
  executePush(args: {
    path: string;
    expectedHead: string;
    expectedUpstream: string | null;
    expectedUpstreamTarget: string | null;
    mode: PushMode;
  }): Promise<RemoteActionResult>;
  pushScopedTags(args: { path: string; mode: "recent"; remote: string }): Promise<RemoteActionResult>;
  pushBranch(args: { path: string; branch: string; remote: string }): Promise<RemoteActionResult>;
  forcePushBranchWithLease(args: { path: string; branch: string; remote: string }): Promise<RemoteActionResult>;
  planRebase(args: { path: string; target: string }): Promise<RebasePlanView>;
  executeRebase(args: { path: string; target: string; expectedHead: string; expectedTarget: string }): Promise<{ repository: RepositorySnapshot }>;
  planBranchCheckout(args: { path: string; branch: string; remote: string | null }): Promise<BranchCheckoutPlan>;
  executeBranchCheckout(args: {
    path: string;
    branch: string;
    remote: string | null;
    mode: BranchCheckoutMode;
    expectedLocalTarget: string | null;
    expectedRemoteTarget: string | null;
  }): Promise<BranchCheckoutResult>;
  executeCommitCheckout(args: { path: string; commit: string }): Promise<BranchCheckoutResult>;
  planBranchUpstreamReset(args: { path: string; branch: string; upstream: string }): Promise<BranchUpstreamResetPlanResult>;
  executeBranchUpstreamReset(args: { path: string; plan: BranchUpstreamResetPlanResult }): Promise<BranchCheckoutResult>;
  addRemote(args: { path: string; name: string; fetchUrl: string; pushUrl: string | null }): Promise<RemoteActionResult>;
  updateRemote(args: { path: string; currentName: string; name: string; fetchUrl: string; pushUrl: string | null }): Promise<RemoteActionResult>;
  removeRemote(args: { path: string; name: string }): Promise<RemoteActionResult>;
  planStackPush(args: { path: string; branch: string; remote: string }): Promise<StackPushPlan>;
  executeStackPush(args: { path: string; expected: StackPushPlan }): Promise<RemoteActionResult>;
  pushTag(args: { path: string; tag: string; remote: string | null }): Promise<RemoteActionResult>;
  queryTagsOnCommit(args: { path: string; commit: string }): Promise<TagsOnCommitPlan>;
  pushTagsOnCommit(args: { path: string; expected: TagsOnCommitPlan; remote: string }): Promise<TagsOnCommitPushResult>;
  deleteRemoteTag(args: { path: string; tag: string; remote: string }): Promise<RemoteActionResult>;
  deleteRemoteBranch(args: { path: string; branch: string; remote: string }): Promise<RemoteActionResult>;
  deleteTag(args: { path: string; tag: string }): Promise<RepositorySnapshot>;
  reconcileUpstreamTags(args: { path: string; plan: TagReconciliationPlan }): Promise<RemoteActionResult>;
}

export interface SyncDependencies {
  host: ActionHost;
  backend: SyncBackend;
  dialogs: ActionDialogs;
  prompts: SyncPrompts;
  /** The branch whose pull or push runs, for its busy badge. */
  setSyncOperation(operation: SyncOperation | null): void;
  /** The tag mode the title bar's pull options chose. */
  fetchTags(): FetchTagMode;
  /** A manual fetch went through: the automatic fetch of that repository may run again. */
  fetchSucceeded(repository: RepositorySnapshot): void;
  /** Opens the worktree as a repository tab, or activates its tab. */
  openWorktree(path: string): void;
  /** The moved upstream tags a fetch found, offered as banners. */
  tagPlans: TagPlans;
  /** One turn of the event loop, so the pending state is painted before the plan is asked. */
  nextTurn(): Promise<void>;
}

export type SyncFlow = (path: string) => Promise<ActionDone | null>;

/** A flow that talks to a remote: the operation log is read before it and after it. */
export function runRemoteAction(deps: SyncDependencies, flow: SyncFlow, failure: FailureContext = {}): Promise<void> {
  return runRepositoryAction(
    deps.host,
    async (path) => {
      await deps.host.refreshOperationLog(path).catch(() => undefined);
      return flow(path);
    },
    failure,
  );
}

/** A flow of the branch actions that does not reach a remote. */
export const runLocalAction = (deps: SyncDependencies, flow: SyncFlow): Promise<void> => runRepositoryAction(deps.host, flow);

/** The repository a flow ends on without a message: applied and read again by the views. */
export function showRepository(deps: SyncDependencies, repository: RepositorySnapshot): void {
  deps.host.applyRepository(repository);
  if (deps.host.repository()?.path !== repository.path) return;
  deps.host.markChanged();
  deps.host.refreshWorkingTree();
}

export const headCommit = (repository: RepositorySnapshot): string | null =>
  repository.head.kind === "detached" ? repository.head.commit : repository.head.kind === "branch" ? (repository.head.commit ?? null) : null;

/** Selects the new HEAD when the repository has one. */
export function doneAtHead(repository: RepositorySnapshot, message: string): ActionDone {
  const head = headCommit(repository);
  return { repository, select: head ? { kind: "commit", id: head } : null, message };
}
