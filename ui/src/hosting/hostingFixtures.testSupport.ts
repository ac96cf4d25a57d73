// Small hosting records for the tests: a run and a workflow with only what a case changes.
import type { HostingRepositoryView, HostingWorkflow, WorkflowRun } from "./hostingRecords";

export const T0 = Date.parse("2026-05-01T12:00:00Z");
export const iso = (ms: number) => new Date(ms).toISOString().replace(/\.000Z$/, "Z");

export function run(overrides: Partial<WorkflowRun> = {}): WorkflowRun {
  return {
    id: 1,
    runAttempt: 1,
    workflowId: 10,
    event: "workflow_dispatch",
    status: "completed",
    conclusion: "success",
    branch: "main",
    createdAt: iso(T0),
    startedAt: iso(T0),
    updatedAt: iso(T0 + 60_000),
    url: "https://github.com/o/r/actions/runs/1",
    ...overrides,
  };
}

export function workflow(runs: WorkflowRun[], overrides: Partial<HostingWorkflow> = {}): HostingWorkflow {
  return { id: 10, name: "CI", path: ".github/workflows/ci.yml", state: "active", url: "https://github.com/o/r/actions/workflows/ci.yml", runs, ...overrides };
}

export function view(workflows: HostingWorkflow[], overrides: Partial<HostingRepositoryView> = {}): HostingRepositoryView {
  return { provider: "github", repository: "o/r", workflows, pullRequests: [], ...overrides };
}
