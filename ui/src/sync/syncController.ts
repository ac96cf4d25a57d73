// The checkout, pull, push and remote flows wired to the window: the backend's commands, the
// action frame's workspace, the stored pull and push options, and the prompts they leave open.
import { useSyncExternalStore } from "react";
import { actionDialogs, actionHost } from "../actions/windowHost";
import {
  addRemote,
  deleteRemoteBranch,
  deleteRemoteTag,
  deleteTag,
  executeStackPush,
  planStackPush,
  pushTag,
  pushTagsOnCommit,
  queryTagsOnCommit,
  reconcileUpstreamTags,
  executeBranchCheckout,
  executeCommitCheckout,
  executeBranchUpstreamReset,
  executePull,
  executePush,
  executeRebase,
  fetchAllRemotes,
  forcePushBranchWithLease,
  planBranchCheckout,
  planBranchUpstreamReset,
  planPull,
  planPush,
  planRebase,
  pullBranch,
  pullLocalBranch,
  pushBranch,
  pushScopedTags,
  removeRemote,
  updateRemote,
} from "../ipc";
import { readPushOptions, readSyncFetchOptions } from "../preferences/preferences";
import { autoFetch } from "../store/repositoryControllers";
import { workspace } from "../store/workspace";
import * as checkout from "./checkoutFlows";
import * as pullPush from "./pullPushFlows";
import * as remotes from "./remoteFlows";
import * as remoteReferences from "./remoteReferenceFlows";
import { askStackPush } from "./stackPushFlows";
import type { TagReconciliationPlan } from "../ipc/generated/commandArguments";
import type { OfferedTagPlans } from "../refresh/tagPlans";
import type { ReferenceEntry } from "../ipc/generated/commandResults";
import type { SyncBackend, SyncDependencies } from "./syncDependencies";
import { checkoutTarget, type SyncMenuAction } from "./syncMenuItems";
import { SyncPrompts, type SyncPromptState } from "./syncPrompts";

// The commands not built yet answer `unknown` in the contract; the flows read them as their records.
const backend: SyncBackend = {
  fetchAllRemotes,
  planPull,
  executePull,
  pullBranch,
  pullLocalBranch,
  planPush,
  executePush,
  pushScopedTags,
  pushBranch,
  forcePushBranchWithLease,
  planRebase,
  executeRebase,
  planBranchCheckout,
  executeBranchCheckout,
  executeCommitCheckout,
  planBranchUpstreamReset,
  executeBranchUpstreamReset,
  addRemote,
  updateRemote,
  removeRemote,
  planStackPush,
  executeStackPush,
  pushTag,
  queryTagsOnCommit,
  pushTagsOnCommit,
  deleteRemoteTag,
  deleteRemoteBranch,
  deleteTag,
  reconcileUpstreamTags,
};

export const syncPrompts = new SyncPrompts();

export const syncDependencies: SyncDependencies = {
  host: actionHost,
  backend,
  dialogs: actionDialogs,
  prompts: syncPrompts,
  setSyncOperation: (operation) => workspace.setSyncOperation(operation),
  fetchTags: () => readSyncFetchOptions().tags,
  fetchSucceeded: (repository) => autoFetch.manualFetchSucceeded(repository),
  openWorktree: (path) => workspace.goToWorktree(path),
  tagPlans: autoFetch.tags,
  nextTurn: () => new Promise((resolve) => setTimeout(resolve, 0)),
};

// Every prompt belongs to the repository and branch it was asked about.
let shownKey: string | null = null;
workspace.subscribe(() => {
  const repository = workspace.getState().activeRepository;
  const head = repository?.head;
  const key = JSON.stringify([repository?.path ?? null, head?.kind === "branch" ? head.name : null]);
  if (key === shownKey) return;
  shownKey = key;
  syncPrompts.clear();
  autoFetch.tags.clear();
});

export const useTagPlans = (): OfferedTagPlans => useSyncExternalStore(autoFetch.tags.subscribe, autoFetch.tags.getState, autoFetch.tags.getState);

export const useSyncPrompts = (): SyncPromptState => useSyncExternalStore(syncPrompts.subscribe, syncPrompts.getState, syncPrompts.getState);

const deps = syncDependencies;

export const pullCurrent = (): Promise<void> => pullPush.pullCurrentBranch(deps);
export const pushCurrent = (): Promise<void> => pullPush.pushCurrentBranch(deps, readPushOptions());
export const syncCurrent = (): Promise<void> => pullPush.syncCurrentBranch(deps);
export const pullRemoteBranch = (remote: string, branch: string): Promise<void> => pullPush.pullRemoteBranch(deps, remote, branch);
export const pullLocal = (branch: string, upstream: string): Promise<void> => pullPush.pullLocalBranch(deps, branch, upstream);
export const pushOther = (branch: string, to: readonly string[], all: boolean): Promise<void> => pullPush.pushOtherBranch(deps, branch, to, all);
export const forcePushOther = (branch: string, to: readonly string[]): void => pullPush.askForcePushBranch(deps, branch, to);
export const forcePushFromRejection = (): Promise<void> => pullPush.forcePushFromRejection(deps);
export const confirmForcePush = (): Promise<void> => pullPush.confirmForcePush(deps);
export const dismissForcePush = (): void => pullPush.dismissForcePush(deps);
export const pullAndRebase = (): Promise<void> => pullPush.pullAndRebase(deps);
export const dismissPushRejected = (): void => pullPush.dismissPushRejected(deps);

export const checkoutBranch = (branch: string, remote: string | null): Promise<void> => checkout.checkoutBranch(deps, branch, remote);
export const confirmWorktreeSwitch = (): Promise<void> => checkout.confirmWorktreeSwitch(deps);
export const dismissWorktreeSwitch = (): void => checkout.dismissWorktreeSwitch(deps);
export const resetToUpstream = (branch: string, upstream: string): Promise<void> => checkout.planUpstreamReset(deps, branch, upstream);
export const confirmUpstreamReset = (): Promise<void> => checkout.confirmUpstreamReset(deps);
export const cancelUpstreamReset = (): void => checkout.cancelUpstreamReset(deps);

export const reconcileTags = (plan: TagReconciliationPlan): Promise<void> => remoteReferences.reconcileTags(deps, plan);
export const ignoreTags = (plan: TagReconciliationPlan): void => remoteReferences.ignoreTags(deps, plan);
export const deleteRemoteBranches = (branch: string, from: readonly string[]): Promise<void> => remoteReferences.deleteRemoteBranches(deps, branch, from);

export const saveRemote = (form: remotes.RemoteForm, saved: () => void): Promise<void> => remotes.saveRemote(deps, form, saved);
export const removeRemoteNamed = (name: string): Promise<void> => remotes.removeRemote(deps, name);

export function runSyncMenuAction(action: SyncMenuAction): void {
  switch (action.kind) {
    case "checkout":
      void checkoutBranch(action.branch, action.remote);
      return;
    case "pullRemote":
      void pullRemoteBranch(action.remote, action.branch);
      return;
    case "pullLocal":
      void pullLocal(action.branch, action.upstream);
      return;
    case "push":
      void pushOther(action.branch, action.remotes, action.all);
      return;
    case "forcePush":
      forcePushOther(action.branch, action.remotes);
      return;
    case "resetToUpstream":
      void resetToUpstream(action.branch, action.upstream);
      return;
    case "checkoutCommit":
      void checkout.checkoutCommit(deps, action.commit);
      return;
    case "stackPush":
      void askStackPush(deps, action.branch, action.remote);
      return;
    case "pushTag":
      void remoteReferences.pushTag(deps, action.tag);
      return;
    case "pushTagsOnCommit":
      void remoteReferences.pushTagsOnCommit(deps, action.commit);
      return;
    case "deleteRemoteTag":
      void remoteReferences.deleteRemoteTag(deps, action.tag, action.remotes);
      return;
    case "removeTagEverywhere":
      void remoteReferences.removeTagEverywhere(deps, action.tag, action.localCommit, action.remotes);
      return;
    case "deleteRemoteBranches":
      void deleteRemoteBranches(action.branch, action.remotes);
      return;
  }
}

/** A double click on a branch: checks it out (a remote one through its remote). */
export function activateReference(reference: ReferenceEntry): void {
  const target = checkoutTarget(reference);
  if (target) void checkoutBranch(target.branch, target.remote);
}
