import { describe, expect, it } from "vitest";
import type { OperationRecoveryPlan } from "../actions/mergeRecords";
import { repositorySnapshot } from "../repository/snapshotFixture.testSupport";
import { recoveryPlan } from "./recoveryFixtures.testSupport";
import { RecoveryStore } from "./recoveryStore";
import type { RepositoryState } from "../ipc";

const PATH = "/repos/app";

// A backend whose plans are answered by the test, one pending reply per request.
function setUp() {
  const replies: { resolve: (plan: OperationRecoveryPlan) => void; reject: (failure: Error) => void }[] = [];
  const cleanups: string[] = [];
  const errors: string[] = [];
  let cleanupAnswer: () => Promise<null> = async () => null;
  const store = new RecoveryStore(
    {
      planOperationRecovery: () => new Promise((resolve, reject) => replies.push({ resolve, reject })),
      cleanupStaleInteractiveRebasePlanState: ({ path }) => {
        cleanups.push(path);
        return cleanupAnswer();
      },
    },
    (text) => errors.push(text),
  );
  const check = (repositoryState: RepositoryState, version = "0", workingTree: string[] = [], over = {}) =>
    store.check({ repository: repositorySnapshot(PATH, { repositoryState, ...over }), version, workingTree });
  const settle = () => new Promise((done) => setTimeout(done, 0));
  return { store, replies, cleanups, errors, check, settle, failCleanup: (text: string) => (cleanupAnswer = async () => Promise.reject(new Error(text))) };
}

describe("the recovery plan", () => {
  it("loads while an operation is in progress and shows inspecting until it comes", async () => {
    const { store, replies, check, settle } = setUp();
    check("merge");
    expect(store.getState()).toMatchObject({ path: PATH, plan: null, loading: true });
    replies[0].resolve(recoveryPlan());
    await settle();
    expect(store.getState()).toMatchObject({ plan: recoveryPlan(), loading: false });
  });

  it("plans again on a repository change and on a change of the working tree, and not otherwise", async () => {
    const { replies, check, settle } = setUp();
    check("merge", "0", ["a.txt UU", "b.txt UU"]);
    check("merge", "0", ["a.txt UU", "b.txt UU"]);
    expect(replies).toHaveLength(1);
    check("merge", "0", ["a.txt M", "b.txt UU"]);
    check("merge", "1", ["a.txt M", "b.txt UU"]);
    expect(replies).toHaveLength(3);
    await settle();
  });

  it("keeps the shown plan while a later one loads and drops an outdated reply", async () => {
    const { store, replies, check, settle } = setUp();
    check("merge", "0");
    replies[0].resolve(recoveryPlan());
    await settle();
    check("merge", "1");
    check("merge", "2");
    expect(store.getState()).toMatchObject({ plan: recoveryPlan(), loading: false });
    replies[2].resolve(recoveryPlan({ conflictedPaths: [] }));
    replies[1].resolve(recoveryPlan({ conflictedPaths: ["late.txt"] }));
    await settle();
    expect(store.getState().plan?.conflictedPaths).toEqual([]);
  });

  it.each([
    { name: "the operation's state", next: { state: "rebase" as const }, kept: false },
    { name: "its original head", next: { originalHead: "f".repeat(40) }, kept: false },
    { name: "only its conflicts", next: { conflictedPaths: [] }, kept: true },
  ])("keeps Skip Git hooks unless $name changes", async ({ next, kept }) => {
    const { store, replies, check, settle } = setUp();
    check("merge", "0");
    replies[0].resolve(recoveryPlan());
    await settle();
    store.setSkipHooks(true);
    check("merge", "1");
    replies[1].resolve(recoveryPlan(next));
    await settle();
    expect(store.getState().skipHooks).toBe(kept);
  });

  it.each(["clean", "bisect"])("in the %s state has no plan", async (state) => {
    const { store, replies, check, settle } = setUp();
    check("merge", "0");
    replies[0].resolve(recoveryPlan());
    await settle();
    check(state as RepositoryState, "1");
    expect(store.getState()).toMatchObject({ plan: null, loading: false });
    expect(replies).toHaveLength(1);
  });

  it("cleans up the stale interactive-rebase state when clean, quietly while the command is not built", async () => {
    const { cleanups, errors, check, settle, failCleanup } = setUp();
    failCleanup("command cleanup_stale_interactive_rebase_plan_state is not available in this build of Vellumark");
    check("clean", "0");
    await settle();
    expect(cleanups).toEqual([PATH]);
    expect(errors).toEqual([]);
    failCleanup("Git failed: cannot lock ref");
    check("clean", "1");
    await settle();
    expect(errors).toEqual(["Git failed: cannot lock ref"]);
  });

  it("a bare repository has no plan and no clean-up", async () => {
    const { store, replies, cleanups, check, settle } = setUp();
    check("merge", "0", [], { isBare: true });
    await settle();
    expect(store.getState().plan).toBeNull();
    expect(replies).toHaveLength(0);
    expect(cleanups).toEqual([]);
  });

  it("a failed plan is reported and shows no pane", async () => {
    const { store, replies, errors, check, settle } = setUp();
    check("merge", "0");
    replies[0].reject(new Error("Git failed: read MERGE_HEAD for operation recovery: denied"));
    await settle();
    expect(store.getState()).toMatchObject({ plan: null, loading: false });
    expect(errors).toEqual(["Git failed: read MERGE_HEAD for operation recovery: denied"]);
  });

  it("after a recovery action the next check plans again although nothing else moved", async () => {
    const { store, replies, check, settle } = setUp();
    check("merge", "0");
    replies[0].resolve(recoveryPlan());
    await settle();
    store.drop();
    expect(store.getState().plan).toBeNull();
    check("merge", "0");
    expect(replies).toHaveLength(2);
  });
});
