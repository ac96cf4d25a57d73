// Facts about workflow runs shared by the sections and the run details: which runs are active,
// the newest run per branch, and the duration and age texts.
import type { WorkflowRun } from "./hostingRecords";

export const ACTIVE_RUN_STATUSES: ReadonlySet<string> = new Set(["in_progress", "queued", "requested", "waiting", "pending"]);

export function isActiveRun(run: Pick<WorkflowRun, "status">): boolean {
  return ACTIVE_RUN_STATUSES.has(run.status);
}

function time(text: string | null | undefined): number {
  return text ? Date.parse(text) : Number.NaN;
}

// The newest run (by creation time) of each branch, newest first.
export function latestRunsByBranch(runs: readonly WorkflowRun[]): WorkflowRun[] {
  const newest = new Map<string, WorkflowRun>();
  for (const run of runs) {
    const known = newest.get(run.branch);
    if (!known || time(run.createdAt) > time(known.createdAt)) newest.set(run.branch, run);
  }
  return [...newest.values()].sort((a, b) => time(b.createdAt) - time(a.createdAt));
}

export function latestRun(runs: readonly WorkflowRun[]): WorkflowRun | undefined {
  return latestRunsByBranch(runs)[0];
}

// "42s", "3m 5s", "2h 10m"; "—" when a time is unreadable.
export function elapsedText(milliseconds: number): string {
  if (!Number.isFinite(milliseconds)) return "—";
  const seconds = Math.max(0, Math.floor(milliseconds / 1000));
  if (seconds < 60) return `${seconds}s`;
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return seconds % 60 === 0 ? `${minutes}m` : `${minutes}m ${seconds % 60}s`;
  const hours = Math.floor(minutes / 60);
  return minutes % 60 === 0 ? `${hours}h` : `${hours}h ${minutes % 60}m`;
}

export function elapsedBetween(start: string | null | undefined, end: string | null | undefined, now: number): string {
  const from = time(start);
  const to = end === undefined ? now : time(end);
  return elapsedText(to - from);
}

export function runDuration(run: WorkflowRun, now: number): string {
  const start = run.startedAt ?? run.createdAt;
  return elapsedBetween(start, isActiveRun(run) ? undefined : run.updatedAt, now);
}

export function updatedAgo(run: WorkflowRun, now: number): string {
  const updated = time(run.updatedAt);
  if (!Number.isFinite(updated)) return "—";
  const seconds = (now - updated) / 1000;
  if (run.status === "in_progress" || seconds < 45) return "now";
  const minutes = Math.max(1, Math.round(seconds / 60));
  if (minutes < 60) return `${minutes}m ago`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h ago`;
  return `${Math.floor(hours / 24)}d ago`;
}
