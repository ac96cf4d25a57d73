// The recovery plan and its actions wired to the window: the plan follows the active
// repository and its working tree; the banner and the pane run its actions.
import { useSyncExternalStore } from "react";
import { clearReview } from "../actions/actionsController";
import { actionDialogs, actionHost } from "../actions/windowHost";
import type { OperationRecoveryAction } from "../actions/mergeRecords";
import { cleanupStaleInteractiveRebasePlanState, executeOperationRecovery, planOperationRecovery } from "../ipc";
import { workingTree } from "../store/repositoryControllers";
import { workspace } from "../store/workspace";
import { conflicts } from "../review/reviewController";
import { runRecoveryAction, type RecoveryActionDependencies } from "./recoveryActions";
import { RecoveryStore, type RecoveryState } from "./recoveryStore";
import { inRecoverableState } from "./recoveryTexts";

export const recovery = new RecoveryStore({ planOperationRecovery, cleanupStaleInteractiveRebasePlanState }, (text) => workspace.setError(text));

const dependencies: RecoveryActionDependencies = {
  host: actionHost,
  backend: { executeOperationRecovery },
  dialogs: actionDialogs,
  recovery,
  clearReview,
};

function follow(): void {
  const state = workspace.getState();
  const repository = state.activeRepository;
  const tree = workingTree.getState();
  // Staging a resolved path changes its entry before the conflict set shows it: any change counts.
  const entries = repository && tree.path === repository.path ? tree.entries : [];
  const lines = entries.map((entry) => `${entry.path}\u0001${entry.indexStatus ?? ""}${entry.worktreeStatus ?? ""}${entry.conflicted ? "U" : ""}`);
  const { history, workspace: files } = state.invalidation;
  recovery.check({ repository, version: `${history}:${files}`, workingTree: lines });
}

// The conflict resolutions belong to the operation the plan shows; leaving it forgets them.
function followPlan(): void {
  const repository = workspace.getState().activeRepository;
  const { path, plan } = recovery.getState();
  if (!repository || !inRecoverableState(repository.repositoryState)) conflicts.followOperation(null);
  else if (plan && path === repository.path) conflicts.followOperation({ repositoryPath: path, state: plan.state, commits: plan.commits, conflictedPaths: plan.conflictedPaths });
}

/** Follows the workspace while the repository view is shown. */
export function startRecoveryFollower(): () => void {
  const stopWorkspace = workspace.subscribe(follow);
  const stopTree = workingTree.subscribe(follow);
  const stopPlan = recovery.subscribe(followPlan);
  follow();
  followPlan();
  return () => {
    stopWorkspace();
    stopTree();
    stopPlan();
  };
}

/** Continuing writes the planned conflict resolutions first; a failed write stops it. */
export async function runRecovery(action: OperationRecoveryAction): Promise<void> {
  if (action === "continue" && !(await conflicts.writeAllPlanned())) return;
  return runRecoveryAction(dependencies, action);
}

export function useRecovery(): RecoveryState {
  return useSyncExternalStore(recovery.subscribe, recovery.getState, recovery.getState);
}

/** The id of the recovery pane, which "Review" and the rail's button bring into focus. */
export const RECOVERY_PANE_ID = "operation-recovery-pane";

export function focusRecoveryPane(): void {
  document.getElementById(RECOVERY_PANE_ID)?.focus();
}
