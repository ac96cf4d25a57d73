import { describe, expect, it } from "vitest";
import { repositorySnapshot } from "../repository/snapshotFixture.testSupport";
import { FakeHost, PATH, recordingBackend, ScriptedDialogs } from "./actionFakes.testSupport";
import { closePreview, fastForwardTo, mergeNow, mergePreviewed, previewMerge, type MergeActionBackend, type MergeActionDependencies } from "./mergeActions";
import { MergePreviewStore } from "./mergePreviewStore";
import { HEAD, mergePlan, TOPIC } from "./mergeFixtures.testSupport";
import type { FastForwardPlan, MergeResult } from "./mergeRecords";
import type { RepositoryState } from "../ipc";

const id = (digit: string) => digit.repeat(40);
const RESULT = id("d");

const fastForwardPlan = (over: Partial<FastForwardPlan> = {}): FastForwardPlan => ({
  contractVersion: 1,
  target: TOPIC,
  head: HEAD,
  branch: "main",
  subject: "Topic work",
  commits: [{ id: TOPIC, subject: "Topic work" }],
  files: [],
  additions: 0,
  deletions: 0,
  dirtyPaths: [],
  fastForwardPossible: true,
  commitCount: 1,
  fileCount: 0,
  ...over,
});

const result = (repositoryState: RepositoryState = "clean"): MergeResult => ({
  contractVersion: 1,
  repository: repositorySnapshot(PATH, { repositoryState, head: { kind: "branch", name: "main", commit: RESULT } }),
  commit: RESULT,
  output: "",
});

function setUp(over: Partial<MergeActionBackend> = {}, answers: { confirm?: boolean } = {}) {
  const base: MergeActionBackend = {
    planFastForward: async () => fastForwardPlan(),
    executeFastForward: async () => result(),
    planMerge: async () => mergePlan("mergeCommit"),
    executeMerge: async () => result(),
    planMergeIntoBranch: async () => mergePlan("mergeCommit"),
    executeMergeIntoBranch: async () => result(),
  };
  const { backend, calls } = recordingBackend({ ...base, ...over });
  const host = new FakeHost();
  const dialogs = new ScriptedDialogs(answers);
  const preview = new MergePreviewStore();
  let reviewsCleared = 0;
  const deps: MergeActionDependencies = {
    host,
    backend,
    dialogs,
    preview,
    clearReview: () => {
      reviewsCleared += 1;
    },
  };
  return { deps, calls, host, dialogs, preview, reviewsCleared: () => reviewsCleared };
}

describe("fast-forward to a commit", () => {
  it("confirms, then executes with what the plan saw and selects the new tip", async () => {
    const { deps, calls, host, dialogs } = setUp();
    await fastForwardTo(deps, TOPIC, "topic");
    expect(calls).toEqual([
      ["planFastForward", { path: PATH, target: TOPIC }],
      ["executeFastForward", { path: PATH, target: TOPIC, expectedHead: HEAD, expectedTarget: TOPIC }],
    ]);
    expect(dialogs.asked.map((question) => question.kind)).toEqual(["confirm"]);
    expect(host.selected).toEqual([{ kind: "commit", id: RESULT }]);
    expect(host.message).toBe("Fast-forwarded main to topic (ddddddd).");
  });

  it.each([
    { name: "a dirty tree", plan: fastForwardPlan({ dirtyPaths: ["a.txt"], fastForwardPossible: false }), starts: "Fast-forward requires a clean working tree." },
    { name: "a target that does not contain the tip", plan: fastForwardPlan({ fastForwardPossible: false }), starts: "main cannot fast-forward to this commit (bbbbbbb)." },
  ])("ends with a notice on $name, executing nothing", async ({ plan, starts }) => {
    const { deps, calls, host, dialogs } = setUp({ planFastForward: async () => plan });
    await fastForwardTo(deps, TOPIC, "this commit");
    expect(calls.map(([name]) => name)).toEqual(["planFastForward"]);
    expect(dialogs.asked).toHaveLength(1);
    expect(dialogs.asked[0].kind).toBe("notice");
    expect(dialogs.asked[0].text.startsWith(starts)).toBe(true);
    expect(host.message).toBeNull();
  });

  it("a cancelled confirmation ends the flow without a message", async () => {
    const { deps, calls, host } = setUp({}, { confirm: false });
    await fastForwardTo(deps, TOPIC, "topic");
    expect(calls.map(([name]) => name)).toEqual(["planFastForward"]);
    expect(host.message).toBeNull();
    expect(host.events).toEqual(["pending", "cleared", "log", "idle"]);
  });
});

describe("a merge from a submenu", () => {
  it.each([
    { state: "clean", message: "Merged topic." },
    { state: "merge", message: "Merge started for topic; resolve conflicts to continue." },
    { state: "rebase", message: "Rebase started for topic; resolve conflicts to continue." },
  ])("into the checked-out branch runs at once and says what it left ($state)", async ({ state, message }) => {
    const { deps, calls, host, dialogs, preview } = setUp({
      planMerge: async () => mergePlan("conflict", { targetName: "topic" }),
      executeMerge: async () => result(state as RepositoryState),
    });
    preview.open({ path: PATH, branch: "other", destination: null, plan: mergePlan("mergeCommit") });
    await mergeNow(deps, { source: "topic", destination: null }, "noFastForward");
    expect(calls).toEqual([
      ["planMerge", { path: PATH, target: "topic" }],
      ["executeMerge", { path: PATH, target: "topic", sourceName: "topic", expectedHead: HEAD, expectedTarget: TOPIC, mode: "noFastForward" }],
    ]);
    expect(dialogs.asked).toEqual([]);
    expect(preview.current()).toBeNull();
    expect(host.selected).toEqual([{ kind: "commit", id: RESULT }]);
    expect(host.message).toBe(message);
  });

  it("into another branch plans and executes that merge and leaves the selection", async () => {
    const { deps, calls, host } = setUp();
    await mergeNow(deps, { source: "main", destination: "release" }, "squashMerge");
    expect(calls).toEqual([
      ["planMergeIntoBranch", { path: PATH, destination: "release", source: "main" }],
      ["executeMergeIntoBranch", { path: PATH, destination: "release", source: "main", expectedHead: HEAD, expectedTarget: TOPIC, mode: "squashMerge" }],
    ]);
    expect(host.selected).toEqual([]);
    expect(host.message).toBe("Merged main into release.");
  });

  it("a refused execute shows the backend's text and reads the repository again", async () => {
    const { deps, host } = setUp({
      executeMerge: async () => {
        throw new Error("Git failed: merge requires a clean working tree");
      },
    });
    await mergeNow(deps, { source: "topic", destination: null }, "default");
    expect(host.error).toBe("Git failed: merge requires a clean working tree");
    expect(host.events).toContain(`reread ${PATH}`);
    expect(host.message).toBeNull();
  });
});

describe("the merge preview", () => {
  it("opens on the plan, closing the review, and runs nothing", async () => {
    const { deps, calls, host, preview, reviewsCleared } = setUp({ planMerge: async () => mergePlan("fastForward") });
    await previewMerge(deps, { source: "topic", destination: null });
    expect(calls.map(([name]) => name)).toEqual(["planMerge"]);
    expect(preview.current()).toEqual({ path: PATH, branch: "topic", destination: null, checkedOut: "main", plan: mergePlan("fastForward") });
    expect(reviewsCleared()).toBe(1);
    expect(host.message).toBeNull();
  });

  it("its button merges in mode default with what the plan saw, then closes", async () => {
    const { deps, calls, host, preview } = setUp();
    preview.open({ path: PATH, branch: "topic", destination: null, plan: mergePlan("mergeCommit") });
    await mergePreviewed(deps);
    expect(calls).toEqual([["executeMerge", { path: PATH, target: "topic", sourceName: "topic", expectedHead: HEAD, expectedTarget: TOPIC, mode: "default" }]]);
    expect(preview.current()).toBeNull();
    expect(host.message).toBe("Merged topic.");
  });

  it.each([
    { name: "a conflicting merge into another branch", destination: "release", kind: "conflict" },
    { name: "an up-to-date merge", destination: null, kind: "alreadyUpToDate" },
  ] as const)("its button does nothing for $name", async ({ destination, kind }) => {
    const { deps, calls, preview } = setUp();
    preview.open({ path: PATH, branch: "topic", destination, plan: mergePlan(kind) });
    await mergePreviewed(deps);
    expect(calls).toEqual([]);
    expect(preview.current()).not.toBeNull();
  });

  it("cannot be closed while an action runs", () => {
    const { deps, host, preview } = setUp();
    preview.open({ path: PATH, branch: "topic", destination: null, plan: mergePlan("mergeCommit") });
    host.isPending = true;
    closePreview(deps);
    expect(preview.current()).not.toBeNull();
    host.isPending = false;
    closePreview(deps);
    expect(preview.current()).toBeNull();
  });
});
