// What the recovery of an interrupted Git operation says: the operation's name, the banner's
// and the pane's progress lines, the buttons' tooltips, the confirmation and the result.
import { counted } from "../actions/previews";
import type { OperationRecoveryAction, OperationRecoveryPlan, RecoveryCommit } from "../actions/mergeRecords";
import { id8 } from "../common/shownIds";

const OPERATION_NAMES: Record<string, string> = {
  conflict: "Conflict resolution",
  merge: "Merge",
  rebase: "Rebase",
  cherryPick: "Cherry-pick",
  revert: "Revert",
  bisect: "Bisect",
  clean: "Git operation",
};

export const operationName = (state: string): string => OPERATION_NAMES[state] ?? OPERATION_NAMES.clean;

/** Whether a repository in this state has an operation to recover (and shows the banner). */
export const inRecoverableState = (state: string): boolean => state !== "clean" && state !== "bisect";

export const operationInProgress = (state: string): string => `${operationName(state)} in progress`;

export const INSPECTING = "Inspecting repository state";
export const READY = "Ready for recovery action";
export const RESOLVE_FIRST = "Resolve and stage every conflicted file first";
export const SKIP_HOOKS_LABEL = "Skip Git hooks";
export const SKIP_HOOKS_TITLE = "Disable Git hooks for this continuation only";
export const LOCKS_HELD = "Another Git process holds a lock file; remove it if none is running";
export const LEFTOVERS_FIRST = "Discard the files the interrupted step left first";
export const LEFTOVERS_TITLE = "Left by the interrupted step";
export const LOCKS_TITLE = "Git lock files in place";

/** The banner's line beneath the operation's name. */
export function bannerProgress(plan: OperationRecoveryPlan | null, loading: boolean): string {
  const conflicted = plan?.conflictedPaths.length ?? 0;
  if (conflicted > 0) return `${counted(conflicted, "unresolved file")}`;
  return loading ? INSPECTING : READY;
}

/** The pane's progress label: what is left to resolve and what is ready to stage. */
export function paneProgress(plan: OperationRecoveryPlan | null, loading: boolean, readyToStage: number): string {
  if (loading) return INSPECTING;
  const parts: string[] = [];
  const unresolved = (plan?.conflictedPaths.length ?? 0) - readyToStage;
  if (unresolved > 0) parts.push(counted(unresolved, "unresolved file"));
  if (readyToStage > 0) parts.push(`${readyToStage} ready to stage`);
  return parts.length > 0 ? parts.join(", ") : READY;
}

export const commitPosition = (plan: OperationRecoveryPlan | null): string => `Commit 1 / ${Math.max(1, plan?.commits.length ?? 0)}`;

/** A recovery button: shown when the plan has its command, with its tooltip. */
export interface RecoveryButton {
  action: OperationRecoveryAction;
  label: string;
  enabled: boolean;
  title: string;
}

const LABELS: Record<OperationRecoveryAction, string> = { continue: "Continue", skip: "Skip", abort: "Abort" };

/** The buttons the plan offers, in order. `pane` says which view asks: the pane also lets a
 * continue run once no conflicted path is left. */
/**
 * `everyConflictPlanned`: the pane's conflicted paths all have a planned resolution, which
 * continuing writes and stages first.
 */
export function recoveryButtons(plan: OperationRecoveryPlan, pending: boolean, view: "banner" | "pane", everyConflictPlanned = false): RecoveryButton[] {
  const buttons: RecoveryButton[] = [];
  // What the backend refuses whatever is staged: a lock file in place, a step git never recorded,
  // the files that step left.
  const locked = plan.heldLockFiles.length > 0;
  const blocked = (title: string, reason: string | null): { allowed: boolean; title: string } =>
    locked ? { allowed: false, title: LOCKS_HELD } : reason ? { allowed: false, title: reason } : { allowed: true, title };
  if (plan.continueCommand !== null) {
    const resolved = plan.canContinue || (view === "pane" && (plan.conflictedPaths.length === 0 || everyConflictPlanned));
    const { allowed, title } = blocked(resolved ? plan.continueCommand : RESOLVE_FIRST, plan.interruptedStep ? interruptedContinueTitle(plan.interruptedStep) : null);
    buttons.push({ action: "continue", label: LABELS.continue, enabled: allowed && resolved && !pending, title });
  }
  if (plan.skipCommand !== null) {
    const { allowed, title } = blocked(plan.skipCommand, null);
    buttons.push({ action: "skip", label: LABELS.skip, enabled: allowed && plan.canSkip && !pending, title });
  }
  if (plan.abortCommand !== null) {
    const { allowed, title } = blocked(plan.abortCommand, plan.leftoverPaths.length > 0 ? LEFTOVERS_FIRST : null);
    buttons.push({ action: "abort", label: LABELS.abort, enabled: allowed && plan.canAbort && !pending, title });
  }
  return buttons;
}

const interruptedContinueTitle = (step: RecoveryCommit): string => `Continuing would leave out ${step.shortId}: Git stopped before recording it`;

/** The step git began and never recorded (it was killed), as the banner and the pane name it. */
export function interruptedLine(plan: OperationRecoveryPlan | null): string | null {
  const step = plan?.interruptedStep;
  return step ? `Git stopped before recording ${step.shortId} ${step.subject}` : null;
}

export const commandOf = (plan: OperationRecoveryPlan, action: OperationRecoveryAction): string | null =>
  action === "continue" ? plan.continueCommand : action === "skip" ? plan.skipCommand : plan.abortCommand;

export function recoveryConfirmation(state: string, action: OperationRecoveryAction, command: string, skipHooks: boolean): string {
  const operation = operationName(state).toLowerCase();
  const question =
    action === "abort"
      ? `Abort the ${operation} and restore its pre-operation state?`
      : action === "skip"
        ? `Skip the current step of the ${operation}?`
        : `Continue the ${operation} with the currently staged resolution?`;
  const hooks = action === "continue" && skipHooks ? " Git hooks will be disabled for this continuation only." : "";
  return `${question}\n\nThis will run ${command}.${hooks}`;
}

export function recoveryMessage(state: string, action: OperationRecoveryAction): string {
  const operation = operationName(state);
  if (action === "continue") return `${operation} continued.`;
  if (action === "skip") return `${operation} step skipped.`;
  return `${operation} aborted.`;
}

/** "rerere enabled" with " with auto-update"; null when rerere is off. */
export function rerereLine(plan: OperationRecoveryPlan): string | null {
  if (!plan.rerereEnabled) return null;
  return plan.rerereAutoupdate ? "rerere enabled with auto-update" : "rerere enabled";
}

/** "Original {head8} at {ref}" while an operation records its starting point. */
export function safetyLine(plan: OperationRecoveryPlan | null): string | null {
  if (!plan?.safetyRef || !plan.originalHead) return null;
  return `Original ${id8(plan.originalHead)} at ${plan.safetyRef}`;
}
