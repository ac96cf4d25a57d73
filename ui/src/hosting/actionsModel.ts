// What each workflow row of the Actions section shows: its control, its state text and, when
// expanded, the pending dispatches and the latest run per branch.
import type { HostingWorkflow, WorkflowRun } from "./hostingRecords";
import { isDelayed, isVisible, type PendingAction, type PendingCancellation, type PendingDispatch, type PendingRerun } from "./pendingActions";
import { elapsedText, isActiveRun, latestRun, latestRunsByBranch, runDuration, updatedAgo } from "./runHelpers";

export function orderedWorkflows(workflows: readonly HostingWorkflow[], pinned: readonly number[]): HostingWorkflow[] {
  const byId = new Map(workflows.map((workflow) => [workflow.id, workflow]));
  const first = pinned.map((id) => byId.get(id)).filter((workflow): workflow is HostingWorkflow => workflow !== undefined);
  return [...first, ...workflows.filter((workflow) => !pinned.includes(workflow.id))];
}

const runIds = (workflow: HostingWorkflow) => new Set(workflow.runs.map((run) => run.id));

export function workflowPending(workflow: HostingWorkflow, pending: readonly PendingAction[], now: number) {
  const ids = runIds(workflow);
  const visible = pending.filter((action) => isVisible(action, now));
  return {
    dispatches: visible.filter((action): action is PendingDispatch => action.kind === "dispatch" && action.workflowId === workflow.id),
    reruns: visible.filter((action): action is PendingRerun => action.kind === "rerun" && action.workflowId === workflow.id),
    cancellations: visible.filter((action): action is PendingCancellation => action.kind === "cancellation" && ids.has(action.runId)),
  };
}

export type WorkflowControl =
  | { kind: "stop"; run: WorkflowRun; label: string }
  | { kind: "waiting"; label: string }
  | { kind: "run"; label: string }
  | { kind: "dot"; tone: string };

export function runTone(run: WorkflowRun | undefined, workflowState: string): string {
  if (!run) return workflowState === "active" ? "muted" : "disabled";
  if (isActiveRun(run)) return "running";
  if (run.conclusion === "success") return "success";
  if (run.conclusion === "failure" || run.conclusion === "timed_out" || run.conclusion === "action_required") return "failure";
  return "muted";
}

export function workflowControl(workflow: HostingWorkflow, pending: readonly PendingAction[], supported: boolean | undefined, now: number): WorkflowControl {
  const active = latestRunsByBranch(workflow.runs).find(isActiveRun);
  if (active) return { kind: "stop", run: active, label: `Cancel ${workflow.name} run on ${active.branch || "unknown branch"}` };
  const { dispatches, reruns } = workflowPending(workflow, pending, now);
  if (dispatches.length > 0 || reruns.length > 0) return { kind: "waiting", label: `Waiting for ${workflow.name} run confirmation` };
  if (supported === true && workflow.state === "active") return { kind: "run", label: `Run ${workflow.name}` };
  return { kind: "dot", tone: runTone(latestRun(workflow.runs), workflow.state) };
}

export function workflowStateText(workflow: HostingWorkflow, pending: readonly PendingAction[], now: number): string | null {
  const { dispatches, reruns, cancellations } = workflowPending(workflow, pending, now);
  if (dispatches.length > 0) return dispatches.some((action) => !isDelayed(action, now)) ? "Confirming…" : "Not yet visible";
  if (reruns.length > 0) return reruns.some((action) => !isDelayed(action, now)) ? "Rerun requested…" : "Rerun not yet visible";
  const latest = latestRun(workflow.runs);
  const cancelling = latest && cancellations.find((action) => action.runId === latest.id);
  if (cancelling) return isDelayed(cancelling, now) ? "Cancellation delayed" : "Cancelling…";
  if (latest && isActiveRun(latest)) return latest.status === "in_progress" ? "Running" : "Queued";
  return null;
}

export type ExpandedRow =
  | { kind: "dispatch"; key: string; reference: string; detail: string; action: PendingDispatch }
  | { kind: "run"; key: string; run: WorkflowRun; marker: "stop" | "spinner" | "question" | "dot"; detail: string };

export function expandedRows(workflow: HostingWorkflow, pending: readonly PendingAction[], now: number): ExpandedRow[] {
  const { dispatches, reruns, cancellations } = workflowPending(workflow, pending, now);
  const newest = new Map<string, PendingDispatch>();
  for (const dispatch of dispatches) {
    const known = newest.get(dispatch.reference);
    if (!known || dispatch.requestedAt > known.requestedAt) newest.set(dispatch.reference, dispatch);
  }
  const rows: ExpandedRow[] = [...newest.values()]
    .sort((a, b) => b.requestedAt - a.requestedAt)
    .map((action) => ({
      kind: "dispatch",
      key: `dispatch:${action.id}`,
      reference: action.reference,
      detail: `${elapsedText(now - action.requestedAt)} · ${isDelayed(action, now) ? "Not yet visible" : "Confirming…"}`,
      action,
    }));
  for (const run of latestRunsByBranch(workflow.runs)) {
    if (newest.has(run.branch)) continue;
    const cancellation = cancellations.find((action) => action.runId === run.id);
    const rerun = reruns.find((action) => action.runId === run.id);
    const duration = runDuration(run, now);
    let detail: string;
    let marker: "stop" | "spinner" | "question" | "dot";
    if (rerun) {
      marker = isDelayed(rerun, now) ? "question" : "spinner";
      detail = `${elapsedText(now - rerun.requestedAt)} · ${isDelayed(rerun, now) ? "Rerun not yet visible" : "Rerun requested…"}`;
    } else if (cancellation) {
      marker = isDelayed(cancellation, now) ? "question" : "spinner";
      detail = `${duration} · ${isDelayed(cancellation, now) ? "Cancellation delayed" : "Cancelling…"}`;
    } else if (isActiveRun(run)) {
      marker = "stop";
      detail = duration;
    } else {
      marker = "dot";
      detail = `${duration} - ${updatedAgo(run, now)}`;
    }
    rows.push({ kind: "run", key: `run:${run.id}`, run, marker, detail });
  }
  return rows;
}

// The address of the latest run, or of a newer pending dispatch that GitHub returned.
export function latestRunAddress(workflow: HostingWorkflow, pending: readonly PendingAction[], now: number): string | null {
  const latest = latestRun(workflow.runs);
  const newer = workflowPending(workflow, pending, now)
    .dispatches.filter((action) => action.runUrl !== null && (!latest || action.requestedAt > Date.parse(latest.createdAt)))
    .sort((a, b) => b.requestedAt - a.requestedAt)[0];
  return newer?.runUrl ?? latest?.url ?? null;
}

export function emptySectionText(kind: "pulls" | "actions", state: { hasGitlab: boolean; hasGithub: boolean; error: string | null; loading: boolean; hasData: boolean }): string | null {
  if (!state.hasGithub) {
    if (state.hasGitlab) return `${kind === "pulls" ? "Pull request" : "Action"} data for GitLab is not connected yet.`;
    return `Add a GitHub or GitLab remote to load ${kind === "pulls" ? "pull requests" : "Actions"}.`;
  }
  if (state.hasData) return null;
  if (state.error) return state.error;
  const what = kind === "pulls" ? "pull requests" : "workflow runs";
  return state.loading ? `Loading ${what}…` : `Refresh to load ${what}.`;
}
