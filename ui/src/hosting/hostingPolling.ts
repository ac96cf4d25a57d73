// How often the hosting sections load again: fast while GitHub has yet to show an action,
// slower while a run is active, else once a minute; never while the window is hidden.
import type { HostingRepositoryView } from "./hostingRecords";
import { PENDING_DELAY_MS, type PendingAction } from "./pendingActions";
import { isActiveRun } from "./runHelpers";

export const POLL_PENDING_MS = 3_000;
export const POLL_ACTIVE_MS = 10_000;
export const POLL_IDLE_MS = 60_000;

export interface PollPlan {
  interval: number;
  force: boolean;
}

function anyActiveRun(snapshot: HostingRepositoryView | null): boolean {
  return snapshot?.workflows.some((workflow) => workflow.runs.some(isActiveRun)) ?? false;
}

export function hostingPollPlan(snapshot: HostingRepositoryView | null, pending: readonly PendingAction[], now: number): PollPlan {
  if (pending.some((action) => now - action.requestedAt < PENDING_DELAY_MS)) return { interval: POLL_PENDING_MS, force: true };
  return { interval: anyActiveRun(snapshot) ? POLL_ACTIVE_MS : POLL_IDLE_MS, force: false };
}

// The texts' clock: every second while something moves, else every 15 seconds.
export function hostingClockInterval(snapshot: HostingRepositoryView | null, pending: readonly PendingAction[]): number {
  return anyActiveRun(snapshot) || pending.length > 0 ? 1_000 : 15_000;
}

export interface PollerDependencies {
  plan(): PollPlan;
  load(force: boolean): void;
  visible(): boolean;
  now(): number;
}

// Calls load on the plan's cadence; replan() after the plan may have changed keeps the cadence
// counted from the last load.
export function startHostingPoller(dependencies: PollerDependencies) {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let last = dependencies.now();
  let stopped = false;

  const schedule = () => {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
    if (stopped) return;
    const { interval } = dependencies.plan();
    timer = setTimeout(tick, Math.max(0, last + interval - dependencies.now()));
  };
  const tick = () => {
    timer = undefined;
    last = dependencies.now();
    if (dependencies.visible()) dependencies.load(dependencies.plan().force);
    schedule();
  };
  const wake = () => {
    if (!dependencies.visible()) return;
    last = dependencies.now();
    dependencies.load(false);
    schedule();
  };
  schedule();
  return {
    replan: schedule,
    wake,
    stop() {
      stopped = true;
      if (timer !== undefined) clearTimeout(timer);
    },
  };
}
