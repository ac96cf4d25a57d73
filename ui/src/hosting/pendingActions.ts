// Actions GitHub has accepted but not shown yet: a dispatched workflow, a cancelled run, a
// re-run. Each stays visible for ten minutes at most and goes away once a loaded snapshot shows
// its effect.
import type { HostingWorkflow, WorkflowRun } from "./hostingRecords";
import { createKeyedListeners } from "./keyedListeners";
import { isActiveRun } from "./runHelpers";

export const PENDING_ACTION_LIFETIME_MS = 600_000;
// GitHub's clock and ours differ; a run created this long before the request still counts.
export const RUN_TIME_TOLERANCE_MS = 30_000;
export const PENDING_DELAY_MS = 120_000;

export interface PendingDispatch {
  kind: "dispatch";
  id: number;
  workflowId: number;
  reference: string;
  requestedAt: number;
  runUrl: string | null;
  knownRunIds: number[];
}

export interface PendingCancellation {
  kind: "cancellation";
  runId: number;
  requestedAt: number;
}

export interface PendingRerun {
  kind: "rerun";
  runId: number;
  workflowId: number;
  requestedAt: number;
  previousAttempt: number | null;
  previousUpdatedAt: string;
}

export type PendingAction = PendingDispatch | PendingCancellation | PendingRerun;

const parsed = (text: string) => Date.parse(text);

function runsOf(workflows: readonly HostingWorkflow[]): Map<number, WorkflowRun> {
  const runs = new Map<number, WorkflowRun>();
  for (const workflow of workflows) for (const run of workflow.runs) runs.set(run.id, run);
  return runs;
}

function confirmingRun(dispatch: PendingDispatch, workflows: readonly HostingWorkflow[], used: ReadonlySet<number>): WorkflowRun | undefined {
  const workflow = workflows.find((candidate) => candidate.id === dispatch.workflowId);
  const known = new Set(dispatch.knownRunIds);
  const candidates = (workflow?.runs ?? []).filter(
    (run) =>
      run.event === "workflow_dispatch" &&
      run.branch === dispatch.reference &&
      !known.has(run.id) &&
      !used.has(run.id) &&
      ((dispatch.runUrl !== null && run.url === dispatch.runUrl) || parsed(run.createdAt) >= dispatch.requestedAt - RUN_TIME_TOLERANCE_MS),
  );
  const byAddress = dispatch.runUrl === null ? undefined : candidates.find((run) => run.url === dispatch.runUrl);
  return byAddress ?? [...candidates].sort((a, b) => parsed(a.createdAt) - parsed(b.createdAt))[0];
}

// The actions a new snapshot has not confirmed yet.
export function reconcilePendingActions(actions: readonly PendingAction[], workflows: readonly HostingWorkflow[]): PendingAction[] {
  const runs = runsOf(workflows);
  const used = new Set<number>();
  const confirmed = new Set<PendingAction>();
  const dispatches = actions.filter((action): action is PendingDispatch => action.kind === "dispatch").sort((a, b) => a.requestedAt - b.requestedAt || a.id - b.id);
  for (const dispatch of dispatches) {
    const run = confirmingRun(dispatch, workflows, used);
    if (!run) continue;
    used.add(run.id);
    confirmed.add(dispatch);
  }
  return actions.filter((action) => {
    if (action.kind === "dispatch") return !confirmed.has(action);
    const run = runs.get(action.runId);
    if (action.kind === "cancellation") return run !== undefined && isActiveRun(run);
    if (!run) return true;
    const attemptGrew = action.previousAttempt !== null && run.runAttempt !== null && run.runAttempt > action.previousAttempt;
    const updated = run.updatedAt !== action.previousUpdatedAt && parsed(run.updatedAt) >= action.requestedAt - RUN_TIME_TOLERANCE_MS;
    return !attemptGrew && !updated;
  });
}

export function isVisible(action: PendingAction, now: number): boolean {
  return now - action.requestedAt < PENDING_ACTION_LIFETIME_MS;
}

export function isDelayed(action: PendingAction, now: number): boolean {
  return now - action.requestedAt >= PENDING_DELAY_MS;
}

// The pending actions of every hosting repository, by the hosting cache's key.
export function createPendingActions(now: () => number = Date.now) {
  const lists = new Map<string, PendingAction[]>();
  const listeners = createKeyedListeners<readonly PendingAction[]>();
  let nextDispatchId = 1;

  const visible = (key: string): PendingAction[] => (lists.get(key) ?? []).filter((action) => isVisible(action, now()));
  const publish = (key: string, next: PendingAction[]) => {
    const kept = next.filter((action) => isVisible(action, now()));
    if (kept.length === 0) lists.delete(key);
    else lists.set(key, kept);
    listeners.notify(key, kept);
  };

  return {
    visible,
    addDispatch(key: string, dispatch: Omit<PendingDispatch, "kind" | "id">): PendingDispatch {
      const action: PendingDispatch = { kind: "dispatch", id: nextDispatchId++, ...dispatch };
      publish(key, [...visible(key), action]);
      return action;
    },
    addCancellation(key: string, runId: number, requestedAt: number): void {
      publish(key, [...visible(key), { kind: "cancellation", runId, requestedAt }]);
    },
    addRerun(key: string, rerun: Omit<PendingRerun, "kind">): void {
      publish(key, [...visible(key).filter((action) => !(action.kind === "rerun" && action.runId === rerun.runId)), { kind: "rerun", ...rerun }]);
    },
    reconcile(key: string, workflows: readonly HostingWorkflow[]): void {
      const current = lists.get(key);
      if (!current) return;
      const next = reconcilePendingActions(current, workflows);
      if (next.length !== current.length || next.some((action) => !isVisible(action, now()))) publish(key, next);
    },
    subscribe: listeners.subscribe,
  };
}

export type PendingActions = ReturnType<typeof createPendingActions>;

export const pendingActions = createPendingActions();
