import { describe, expect, it } from "vitest";
import type { DropCommitPlan } from "../ipc";
import { repositorySnapshot } from "../repository/snapshotFixture.testSupport";
import type { HistoryActionResult } from "./actionRecords";
import { FakeHost, PATH, recordingBackend, ScriptedDialogs } from "./actionFakes.testSupport";
import { dropCommit, squashSelected, type RewriteActionBackend } from "./rewriteActions";
import type { RepositoryState } from "../ipc";

const id = (digit: string) => digit.repeat(40);
const HEAD = id("f");

const after = (commit: string, repositoryState: RepositoryState = "clean"): HistoryActionResult => ({
  contractVersion: 1,
  repository: repositorySnapshot(PATH, { head: { kind: "branch", name: "main", commit }, repositoryState }),
  commit,
  output: "",
});

const dropPlan = (over: Partial<DropCommitPlan> = {}): DropCommitPlan => ({
  contractVersion: 1,
  commit: id("b"),
  subject: "Add parser",
  head: HEAD,
  base: id("a"),
  commits: [
    { id: id("b"), subject: "Add parser" },
    { id: HEAD, subject: "Use parser" },
  ],
  dirtyPaths: [],
  ...over,
});

function setUp(answers: { plan?: DropCommitPlan; result?: HistoryActionResult; confirm?: boolean; failure?: Error } = {}) {
  const { backend, calls } = recordingBackend<RewriteActionBackend>({
    planDropCommit: async () => answers.plan ?? dropPlan(),
    executeDropCommit: async () => answers.result ?? after(id("c")),
    squashCommits: async () => {
      if (answers.failure) throw answers.failure;
      return answers.result ?? after(id("d"));
    },
  });
  const host = new FakeHost();
  host.active = repositorySnapshot(PATH, { head: { kind: "branch", name: "main", commit: HEAD } });
  const dialogs = new ScriptedDialogs({ confirm: answers.confirm });
  const cleared: string[] = [];
  const deps = { host, backend, dialogs, clearComparison: () => cleared.push("comparison") };
  return { deps, host, calls, dialogs, cleared };
}

describe("dropping a commit", () => {
  it("asks with the plan's subject, count and tip, then executes with what the plan saw", async () => {
    const { deps, host, calls, dialogs } = setUp();
    await dropCommit(deps, "b123");
    expect(dialogs.asked).toEqual([
      {
        kind: "confirm",
        text: "Drop “Add parser”?\n\nThis removes the commit instead of creating a revert and rewrites 2 commits on the current branch.\n\nOriginal tip: fffffff\n\nContinue?",
        title: "Drop commit",
        okLabel: "Drop commit",
        destructive: true,
      },
    ]);
    expect(calls).toEqual([
      ["planDropCommit", { path: PATH, commit: "b123" }],
      ["executeDropCommit", { path: PATH, commit: id("b"), expectedHead: HEAD, expectedBase: id("a") }],
    ]);
    expect(host.selected).toEqual([{ kind: "commit", id: id("c") }]);
    expect(host.message).toBe("Dropped Add parser. Original tip: fffffff.");
  });

  it.each([
    { name: "a stop for conflicts says how to go on", state: "rebase", message: "Drop started; resolve conflicts to continue. Original tip: fffffff." },
    { name: "a clean end names the commit", state: "clean", message: "Dropped Add parser. Original tip: fffffff." },
  ])("$name", async ({ state, message }) => {
    const { deps, host } = setUp({ result: after(id("c"), state as RepositoryState) });
    await dropCommit(deps, "b123");
    expect(host.message).toBe(message);
  });

  it.each([
    { name: "one dirty path", paths: ["a.txt"], text: "Dropping a commit requires a clean working tree. Commit, stash, or discard 1 path first." },
    { name: "two dirty paths", paths: ["a.txt", "b.txt"], text: "Dropping a commit requires a clean working tree. Commit, stash, or discard 2 paths first." },
  ])("refuses with $name before asking", async ({ paths, text }) => {
    const { deps, host, calls, dialogs } = setUp({ plan: dropPlan({ dirtyPaths: paths }) });
    await dropCommit(deps, "b123");
    expect(host.error).toBe(text);
    expect(dialogs.asked).toEqual([]);
    expect(calls.map(([name]) => name)).toEqual(["planDropCommit"]);
  });

  it("a cancelled question executes nothing and says nothing", async () => {
    const { deps, host, calls } = setUp({ confirm: false });
    await dropCommit(deps, "b123");
    expect(calls.map(([name]) => name)).toEqual(["planDropCommit"]);
    expect([host.error, host.message]).toEqual([null, null]);
  });
});

describe("squashing the selection", () => {
  const selected = [
    { id: id("3"), subject: "Third" },
    { id: id("2"), subject: "Second" },
  ];

  it("asks before holding the workspace, then sends the ids in row order with the HEAD shown", async () => {
    const { deps, host, calls, dialogs, cleared } = setUp();
    await squashSelected(deps, selected);
    expect(dialogs.asked[0].text).toBe(
      "Squash 2 selected commits into one commit?\n\n- 3333333 Third\n- 2222222 Second\n\n" +
        "The newest selected commit message becomes the new commit message. Older selected commit subjects are appended as one-line entries.\n\n" +
        "This rewrites the current branch history.",
    );
    expect(calls).toEqual([["squashCommits", { path: PATH, commits: [id("3"), id("2")], expectedHead: HEAD }]]);
    expect(cleared).toEqual(["comparison"]);
    expect(host.message).toBe("Squashed 2 commits.");
    expect(host.selected).toEqual([{ kind: "commit", id: id("d") }]);
  });

  it("lists eight commits and counts the rest", async () => {
    const { deps, dialogs } = setUp();
    const many = Array.from({ length: 10 }, (_, i) => ({ id: id(String(i)), subject: `C${i}` }));
    await squashSelected(deps, many);
    const lines = dialogs.asked[0].text.split("\n\n")[1].split("\n");
    expect(lines).toHaveLength(9);
    expect(lines[8]).toBe("- ...and 2 more");
  });

  it.each([
    { name: "a stop says how to go on", state: "rebase", message: "Squash paused. Resolve conflicts, then continue or abort the rebase." },
    { name: "a clean end counts the commits", state: "clean", message: "Squashed 2 commits." },
  ])("$name", async ({ state, message }) => {
    const { deps, host } = setUp({ result: after(id("d"), state as RepositoryState) });
    await squashSelected(deps, selected);
    expect(host.message).toBe(message);
  });

  it("one selected commit does nothing; no HEAD is an error", async () => {
    const one = setUp();
    await squashSelected(one.deps, selected.slice(0, 1));
    expect([one.calls, one.dialogs.asked, one.host.events]).toEqual([[], [], []]);
    const unborn = setUp();
    unborn.host.active = repositorySnapshot(PATH, { head: { kind: "unborn", name: "main" } });
    await squashSelected(unborn.deps, selected);
    expect(unborn.host.error).toBe("Cannot squash commits without a valid HEAD.");
    expect(unborn.calls).toEqual([]);
  });

  it("a refusal is shown unchanged and the repository read again", async () => {
    const { deps, host } = setUp({ failure: new Error("Git failed: HEAD changed; review the squash action again") });
    await squashSelected(deps, selected);
    expect(host.error).toBe("Git failed: HEAD changed; review the squash action again");
    expect(host.events).toContain(`reread ${PATH}`);
  });
});
