import { describe, expect, it } from "vitest";
import { FakeHost, PATH, ScriptedDialogs } from "../actions/actionFakes.testSupport";
import type { OperationRecoveryAction, OperationRecoveryPlan } from "../actions/mergeRecords";
import { repositorySnapshot } from "../repository/snapshotFixture.testSupport";
import { runRecoveryAction, type RecoveryActionDependencies } from "./recoveryActions";
import { rebaseRecoveryPlan, recoveryPlan } from "./recoveryFixtures.testSupport";
import type { RecoveryState } from "./recoveryStore";

function setUp(plan: OperationRecoveryPlan | null, skipHooks: boolean, answers: { confirm?: boolean } = {}) {
  const calls: unknown[] = [];
  const host = new FakeHost();
  const dialogs = new ScriptedDialogs(answers);
  let state: RecoveryState = { path: PATH, plan, loading: false, skipHooks };
  let cleared = 0;
  const deps: RecoveryActionDependencies = {
    host,
    dialogs,
    backend: {
      executeOperationRecovery: async (args) => {
        calls.push(args);
        return { contractVersion: 1, repository: repositorySnapshot(PATH), output: "" };
      },
    },
    recovery: {
      getState: () => state,
      drop: () => {
        state = { ...state, plan: null };
      },
    },
    clearReview: () => {
      cleared += 1;
    },
  };
  return { deps, calls, host, dialogs, state: () => state, cleared: () => cleared };
}

const rebase = rebaseRecoveryPlan();

describe("a recovery action", () => {
  it.each([
    { action: "continue", skipHooks: true, sent: true },
    { action: "continue", skipHooks: false, sent: false },
    { action: "skip", skipHooks: true, sent: false },
    { action: "abort", skipHooks: true, sent: false },
  ] as const)("$action with Skip Git hooks $skipHooks sends skipHooks $sent", async ({ action, skipHooks, sent }) => {
    const { deps, calls } = setUp(rebase, skipHooks);
    await runRecoveryAction(deps, action);
    expect(calls).toEqual([{ path: PATH, expectedState: "rebase", action, skipHooks: sent }]);
  });

  it("asks first, then applies the repository, drops the plan, closes the review and says what happened", async () => {
    const { deps, host, dialogs, state, cleared } = setUp(recoveryPlan(), false);
    await runRecoveryAction(deps, "abort");
    expect(dialogs.asked).toEqual([
      { kind: "confirm", text: "Abort the merge and restore its pre-operation state?\n\nThis will run git merge --abort.", title: "Abort merge", okLabel: "Abort merge", destructive: true },
    ]);
    expect(host.applied).toHaveLength(1);
    expect(state().plan).toBeNull();
    expect(cleared()).toBe(1);
    expect(host.message).toBe("Merge aborted.");
  });

  it("a cancelled question runs nothing", async () => {
    const { deps, calls, host } = setUp(recoveryPlan(), false, { confirm: false });
    await runRecoveryAction(deps, "abort");
    expect(calls).toEqual([]);
    expect(host.message).toBeNull();
  });

  it.each([
    { name: "an action the plan has no command for", plan: recoveryPlan(), action: "skip" as OperationRecoveryAction },
    { name: "no plan", plan: null, action: "abort" as OperationRecoveryAction },
  ])("does nothing with $name", async ({ plan, action }) => {
    const { deps, calls, dialogs } = setUp(plan, false);
    await runRecoveryAction(deps, action);
    expect(calls).toEqual([]);
    expect(dialogs.asked).toEqual([]);
  });

  it("a refusal keeps the plan, shows the backend's text and reads the repository again", async () => {
    const { deps, host, state } = setUp(recoveryPlan({ conflictedPaths: [], canContinue: true }), false);
    deps.backend.executeOperationRecovery = async () => {
      throw new Error("Git failed: repository operation changed; review the recovery action again");
    };
    await runRecoveryAction(deps, "continue");
    expect(host.error).toBe("Git failed: repository operation changed; review the recovery action again");
    expect(host.events).toContain(`reread ${PATH}`);
    expect(state().plan).not.toBeNull();
  });
});
