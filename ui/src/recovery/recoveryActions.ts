// Running a recovery action of the plan: asked first, then executed against the state the plan
// saw; "Skip Git hooks" reaches the backend only with a continue.
import { runRepositoryAction, type ActionDialogs, type ActionHost } from "../actions/actionFrame";
import type { OperationRecoveryAction, RecoveryResult, RepositoryState } from "../actions/mergeRecords";
import { commandOf, recoveryConfirmation, recoveryMessage } from "./recoveryTexts";
import type { RecoveryState } from "./recoveryStore";

export interface RecoveryActionBackend {
  executeOperationRecovery(args: {
    path: string;
    expectedState: RepositoryState;
    action: OperationRecoveryAction;
    skipHooks: boolean;
  }): Promise<RecoveryResult>;
}

export interface RecoveryActionDependencies {
  host: ActionHost;
  backend: RecoveryActionBackend;
  dialogs: ActionDialogs;
  recovery: { getState(): RecoveryState; drop(): void };
  /** Closes the review and forgets the selected stash. */
  clearReview(): void;
}

export function runRecoveryAction(deps: RecoveryActionDependencies, action: OperationRecoveryAction): Promise<void> {
  const { plan, skipHooks, path: planned } = deps.recovery.getState();
  const command = plan ? commandOf(plan, action) : null;
  if (!plan || command === null || planned !== deps.host.repository()?.path) return Promise.resolve();
  const withoutHooks = action === "continue" && skipHooks;
  return runRepositoryAction(deps.host, async (path) => {
    if (!(await deps.dialogs.confirm(recoveryConfirmation(plan.state, action, command, withoutHooks)))) return null;
    const result = await deps.backend.executeOperationRecovery({ path, expectedState: plan.state, action, skipHooks: withoutHooks });
    deps.recovery.drop();
    deps.clearReview();
    return { repository: result.repository, select: null, message: recoveryMessage(plan.state, action) };
  });
}
