// What the run details say about a run: its state, whether it may be re-run, and which job is
// selected first.
import type { WorkflowJob, WorkflowRun } from "./hostingRecords";
import { isActiveRun } from "./runHelpers";

const RERUN_WINDOW_MS = 30 * 24 * 60 * 60 * 1000;
const RERUN_ATTEMPT_LIMIT = 50;

const CONCLUSIONS: Record<string, string> = {
  success: "Passed",
  failure: "Failed",
  timed_out: "Timed out",
  cancelled: "Cancelled",
  skipped: "Skipped",
};

const spaced = (text: string) => text.replace(/_/g, " ");

export function stateLabel(item: Pick<WorkflowRun, "status" | "conclusion">): string {
  if (isActiveRun(item)) return spaced(item.status);
  if (item.conclusion) return CONCLUSIONS[item.conclusion] ?? spaced(item.conclusion);
  return "Unknown";
}

export function canRerun(run: WorkflowRun, now: number): boolean {
  if (isActiveRun(run) || run.status !== "completed") return false;
  const created = Date.parse(run.createdAt);
  if (!Number.isFinite(created) || now - created > RERUN_WINDOW_MS) return false;
  return (run.runAttempt ?? 1) < RERUN_ATTEMPT_LIMIT;
}

const failedJob = (job: WorkflowJob) => job.conclusion === "failure" || job.conclusion === "timed_out";

export function hasFailedJob(jobs: readonly WorkflowJob[]): boolean {
  return jobs.some(failedJob);
}

export function defaultJob(jobs: readonly WorkflowJob[]): WorkflowJob | undefined {
  return jobs.find(failedJob) ?? jobs[0];
}

export function jobsMessage(loading: boolean, jobs: readonly WorkflowJob[], complete: boolean): string | null {
  if (loading && jobs.length === 0) return " Loading jobs…";
  if (!complete) return `Showing the first ${jobs.length} jobs. Open GitHub for the remaining jobs.`;
  if (jobs.length === 0) return "No jobs have appeared for this run yet.";
  return null;
}
