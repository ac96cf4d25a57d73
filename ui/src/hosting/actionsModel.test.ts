import { describe, expect, it } from "vitest";
import { emptySectionText, expandedRows, latestRunAddress, orderedWorkflows, workflowControl, workflowStateText } from "./actionsModel";
import type { PendingAction } from "./pendingActions";
import { iso, run, T0, workflow } from "./hostingFixtures.testSupport";

const now = T0 + 600_000;
const finished = run({ id: 1, createdAt: iso(T0), updatedAt: iso(T0 + 65_000) });
const active = run({ id: 2, branch: "dev", status: "in_progress", conclusion: null, createdAt: iso(T0 + 1_000), startedAt: iso(now - 125_000) });
const dispatch = (requestedAt: number, reference = "main"): PendingAction => ({ kind: "dispatch", id: 1, workflowId: 10, reference, requestedAt, runUrl: null, knownRunIds: [] });

describe("a workflow row of the Actions section", () => {
  const controls: [string, ReturnType<typeof workflow>, PendingAction[], boolean | undefined, string][] = [
    ["an active run offers to cancel it", workflow([finished, active]), [], true, "stop:Cancel CI run on dev"],
    ["a pending dispatch waits", workflow([finished]), [dispatch(now - 1_000)], true, "waiting:Waiting for CI run confirmation"],
    ["a workflow with manual runs offers to run it", workflow([finished]), [], true, "run:Run CI"],
    ["unknown support shows the latest run's dot", workflow([finished]), [], undefined, "dot:success"],
    ["an inactive workflow never offers to run", workflow([], { state: "disabled_manually" }), [], true, "dot:disabled"],
  ];
  it.each(controls)("%s", (_, given, pending, supported, expected) => {
    const control = workflowControl(given, pending, supported, now);
    expect(`${control.kind}:${"label" in control ? control.label : control.tone}`).toBe(expected);
  });

  const states: [string, ReturnType<typeof workflow>, PendingAction[], string | null][] = [
    ["a fresh dispatch", workflow([finished]), [dispatch(now - 119_000)], "Confirming…"],
    ["a dispatch older than two minutes", workflow([finished]), [dispatch(now - 120_000)], "Not yet visible"],
    ["a dispatch older than ten minutes is gone", workflow([finished]), [dispatch(now - 600_000)], null],
    ["a re-run", workflow([finished]), [{ kind: "rerun", runId: 1, workflowId: 10, requestedAt: now, previousAttempt: 1, previousUpdatedAt: finished.updatedAt }], "Rerun requested…"],
    ["cancelling the latest run", workflow([finished, active]), [{ kind: "cancellation", runId: 2, requestedAt: now - 1_000 }], "Cancelling…"],
    ["a cancellation taking long", workflow([finished, active]), [{ kind: "cancellation", runId: 2, requestedAt: now - 130_000 }], "Cancellation delayed"],
    ["an active latest run", workflow([finished, active]), [], "Running"],
    ["a queued latest run", workflow([run({ status: "queued", conclusion: null })]), [], "Queued"],
    ["nothing moving", workflow([finished]), [], null],
  ];
  it.each(states)("%s", (_, given, pending, expected) => {
    expect(workflowStateText(given, pending, now)).toBe(expected);
  });

  it("lists pending dispatches first and leaves out their branches' runs", () => {
    const rows = expandedRows(workflow([finished, active]), [dispatch(now - 5_000)], now);
    expect(rows.map((row) => [row.kind, row.kind === "dispatch" ? row.reference : row.run.branch, row.detail])).toEqual([
      ["dispatch", "main", "5s · Confirming…"],
      ["run", "dev", "2m 5s"],
    ]);
    expect(expandedRows(workflow([finished]), [], now).map((row) => row.detail)).toEqual(["1m 5s - 9m ago"]);
  });

  it("puts pinned workflows first in pin order", () => {
    const [a, b, c] = [workflow([], { id: 1 }), workflow([], { id: 2 }), workflow([], { id: 3 })];
    expect(orderedWorkflows([a, b, c], [3, 9, 1]).map((entry) => entry.id)).toEqual([3, 1, 2]);
  });

  it("links the latest run, or a newer dispatch's returned address", () => {
    expect(latestRunAddress(workflow([finished]), [], now)).toBe(finished.url);
    expect(latestRunAddress(workflow([finished]), [{ ...dispatch(now - 1_000), runUrl: "https://github.com/o/r/actions/runs/9" } as PendingAction], now)).toBe("https://github.com/o/r/actions/runs/9");
    expect(latestRunAddress(workflow([]), [], now)).toBeNull();
  });

  const notes: [string, Parameters<typeof emptySectionText>[1], string | null, string | null][] = [
    ["no hosting remote", { hasGithub: false, hasGitlab: false, error: null, loading: false, hasData: false }, "Add a GitHub or GitLab remote to load pull requests.", "Add a GitHub or GitLab remote to load Actions."],
    ["a GitLab remote", { hasGithub: false, hasGitlab: true, error: null, loading: false, hasData: false }, "Pull request data for GitLab is not connected yet.", "Action data for GitLab is not connected yet."],
    ["loading", { hasGithub: true, hasGitlab: false, error: null, loading: true, hasData: false }, "Loading pull requests…", "Loading workflow runs…"],
    ["an error without data", { hasGithub: true, hasGitlab: false, error: "GitHub rate limit reached. Retry after the limit resets.", loading: false, hasData: false }, "GitHub rate limit reached. Retry after the limit resets.", "GitHub rate limit reached. Retry after the limit resets."],
    ["nothing loaded", { hasGithub: true, hasGitlab: false, error: null, loading: false, hasData: false }, "Refresh to load pull requests.", "Refresh to load workflow runs."],
    ["data", { hasGithub: true, hasGitlab: false, error: "x", loading: false, hasData: true }, null, null],
  ];
  it.each(notes)("the section note with %s", (_, state, pulls, actions) => {
    expect([emptySectionText("pulls", state), emptySectionText("actions", state)]).toEqual([pulls, actions]);
  });
});
