// Running a recovery action of the plan: asked first, then executed against the state the plan
// saw; "Skip Git hooks" reaches the backend only with a continue.
import { runRepositoryAction, type ActionDialogs, type ActionHost, type ConfirmOptions } from "../actions/actionFrame";
import type { OperationRecoveryAction } from "../actions/mergeRecords";
import type { CommandWrappers } from "../ipc/commandWrappers";
import { operationName, commandOf, recoveryConfirmation, recoveryMessage } from "./recoveryTexts";
import type { RecoveryState } from "./recoveryStore";

export type RecoveryActionBackend = Pick<CommandWrappers, "executeOperationRecovery">;

export interface RecoveryActionDependencies {
  host: ActionHost;
  backend: RecoveryActionBackend;
  dialogs: ActionDialogs;
  recovery: { getState(): RecoveryState; drop(): void };
  /** Closes the review and forgets the selected stash. */
  clearReview(): void;
}

const RECOVERY_VERB: Record<OperationRecoveryAction, string> = { continue: "Continue", skip: "Skip step of", abort: "Abort" };

// Aborting throws the resolution so far away; continuing and skipping go on with the operation.
function recoveryDialog(state: string, action: OperationRecoveryAction): ConfirmOptions {
  const verb = `${RECOVERY_VERB[action]} ${operationName(state).toLowerCase()}`;
  return { title: verb, okLabel: verb, destructive: action === "abort" };
}

export function runRecoveryAction(deps: RecoveryActionDependencies, action: OperationRecoveryAction): Promise<void> {
  const { plan, skipHooks, path: planned } = deps.recovery.getState();
  const command = plan ? commandOf(plan, action) : null;
  if (!plan || command === null || planned !== deps.host.repository()?.path) return Promise.resolve();
  const withoutHooks = action === "continue" && skipHooks;
  return runRepositoryAction(deps.host, async (path) => {
    if (!(await deps.dialogs.confirm(recoveryConfirmation(plan.state, action, command, withoutHooks), recoveryDialog(plan.state, action)))) return null;
    const result = await deps.backend.executeOperationRecovery({ path, expectedState: plan.state, action, skipHooks: withoutHooks });
    deps.recovery.drop();
    deps.clearReview();
    return { repository: result.repository, select: null, message: recoveryMessage(plan.state, action) };
  });
}
