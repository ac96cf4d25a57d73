// What the checkout, pull, push and remote flows need of the window and the backend, and the
// frame they run in: the common action frame, with the operation log read before the remote
// call.
import { runRepositoryAction, type ActionDialogs, type ActionDone, type ActionHost } from "../actions/actionFrame";
import type { CommandWrappers } from "../ipc/commandWrappers";
import type { FailureContext } from "../ipc/failurePresentation";
import type { FetchTagMode } from "../ipc/generated/commandArguments";
import type { TagPlans } from "../refresh/tagPlans";
import type { RepositorySnapshot } from "../repository/types";
import type { SyncOperation } from "./syncRecords";
import type { SyncPrompts } from "./syncPrompts";

export type SyncBackend = Pick<
  CommandWrappers,
  | "fetchAllRemotes"
  | "planPull"
  | "executePull"
  | "pullBranch"
  | "pullLocalBranch"
  | "planPush"
  | "executePush"
  | "pushScopedTags"
  | "pushBranch"
  | "forcePushBranchWithLease"
  | "planRebase"
  | "executeRebase"
  | "planBranchCheckout"
  | "executeBranchCheckout"
  | "executeCommitCheckout"
  | "planBranchUpstreamReset"
  | "executeBranchUpstreamReset"
  | "addRemote"
  | "updateRemote"
  | "removeRemote"
  | "planStackPush"
  | "executeStackPush"
  | "pushTag"
  | "queryTagsOnCommit"
  | "pushTagsOnCommit"
  | "deleteRemoteTag"
  | "deleteRemoteBranch"
  | "deleteTag"
  | "reconcileUpstreamTags"
>;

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
