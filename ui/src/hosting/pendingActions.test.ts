import { describe, expect, it } from "vitest";
import { createPendingActions, reconcilePendingActions, type PendingAction, type PendingDispatch } from "./pendingActions";
import { iso, run, T0, workflow } from "./hostingFixtures.testSupport";

const dispatch = (overrides: Partial<PendingDispatch> = {}): PendingDispatch => ({
  kind: "dispatch",
  id: 1,
  workflowId: 10,
  reference: "main",
  requestedAt: T0,
  runUrl: null,
  knownRunIds: [],
  ...overrides,
});

describe("reconciling pending actions with a loaded snapshot", () => {
  const cases: [string, PendingAction[], ReturnType<typeof run>[], number][] = [
    ["a run created 10 s before the request confirms a dispatch", [dispatch()], [run({ id: 5, createdAt: iso(T0 - 10_000) })], 0],
    ["a run created 31 s before does not", [dispatch()], [run({ id: 5, createdAt: iso(T0 - 31_000) })], 1],
    ["a run known at dispatch time does not", [dispatch({ knownRunIds: [5] })], [run({ id: 5, createdAt: iso(T0 + 1_000) })], 1],
    ["a run on another branch does not", [dispatch()], [run({ id: 5, branch: "dev", createdAt: iso(T0 + 1_000) })], 1],
    ["a push run does not", [dispatch()], [run({ id: 5, event: "push", createdAt: iso(T0 + 1_000) })], 1],
    ["an old run with the returned address confirms", [dispatch({ runUrl: "https://github.com/o/r/actions/runs/5" })], [run({ id: 5, url: "https://github.com/o/r/actions/runs/5", createdAt: iso(T0 - 300_000) })], 0],
    [
      "one new run confirms only one of two dispatches",
      [dispatch(), dispatch({ id: 2, requestedAt: T0 + 1_000 })],
      [run({ id: 5, createdAt: iso(T0 + 2_000) })],
      1,
    ],
    ["a cancellation stays while its run is active", [{ kind: "cancellation", runId: 5, requestedAt: T0 }], [run({ id: 5, status: "in_progress", conclusion: null })], 1],
    ["a cancellation goes once its run completed", [{ kind: "cancellation", runId: 5, requestedAt: T0 }], [run({ id: 5, status: "completed", conclusion: "cancelled" })], 0],
    [
      "a re-run goes when the attempt grew",
      [{ kind: "rerun", runId: 5, workflowId: 10, requestedAt: T0, previousAttempt: 1, previousUpdatedAt: iso(T0 - 600_000) }],
      [run({ id: 5, runAttempt: 2, updatedAt: iso(T0 - 600_000) })],
      0,
    ],
    [
      "a re-run goes when the run was updated after the request",
      [{ kind: "rerun", runId: 5, workflowId: 10, requestedAt: T0, previousAttempt: 1, previousUpdatedAt: iso(T0 - 600_000) }],
      [run({ id: 5, runAttempt: 1, updatedAt: iso(T0 - 20_000) })],
      0,
    ],
    [
      "a re-run stays while the run is unchanged",
      [{ kind: "rerun", runId: 5, workflowId: 10, requestedAt: T0, previousAttempt: 1, previousUpdatedAt: iso(T0 - 600_000) }],
      [run({ id: 5, runAttempt: 1, updatedAt: iso(T0 - 600_000) })],
      1,
    ],
    ["a re-run whose run is missing stays", [{ kind: "rerun", runId: 9, workflowId: 10, requestedAt: T0, previousAttempt: 1, previousUpdatedAt: iso(T0) }], [], 1],
  ];
  it.each(cases)("%s", (_, actions, runs, left) => {
    expect(reconcilePendingActions(actions, [workflow(runs)])).toHaveLength(left);
  });

  it("confirms the older dispatch with the run and the newer with none", () => {
    const older = dispatch({ id: 1, requestedAt: T0 });
    const newer = dispatch({ id: 2, requestedAt: T0 + 40_000 });
    const left = reconcilePendingActions([newer, older], [workflow([run({ id: 5, createdAt: iso(T0 + 1_000) })])]);
    expect(left).toEqual([newer]);
  });
});

describe("the pending-action store", () => {
  it("shows an action for ten minutes and tells subscribers of each change", () => {
    let now = T0;
    const store = createPendingActions(() => now);
    const seen: number[] = [];
    store.subscribe("github:o/r", (actions) => seen.push(actions.length));
    const added = store.addDispatch("github:o/r", { workflowId: 10, reference: "main", requestedAt: T0, runUrl: null, knownRunIds: [] });
    expect(added.id).toBe(1);
    store.addCancellation("github:o/r", 7, T0);
    now = T0 + 599_999;
    expect(store.visible("github:o/r")).toHaveLength(2);
    now = T0 + 600_000;
    expect(store.visible("github:o/r")).toHaveLength(0);
    store.reconcile("github:o/r", [workflow([])]);
    expect(seen).toEqual([1, 2, 0]);
  });

  it("counts dispatch ids from 1 across repositories", () => {
    const store = createPendingActions(() => T0);
    const first = store.addDispatch("github:a/b", { workflowId: 1, reference: "main", requestedAt: T0, runUrl: null, knownRunIds: [] });
    const second = store.addDispatch("github:c/d", { workflowId: 1, reference: "main", requestedAt: T0, runUrl: null, knownRunIds: [] });
    expect([first.id, second.id]).toEqual([1, 2]);
  });
});
