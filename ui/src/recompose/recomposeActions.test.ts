import { describe, expect, it } from "vitest";
import { FakeHost, PATH, recordingBackend, ScriptedDialogs } from "../actions/actionFakes.testSupport";
import type { HistoryActionResult } from "../actions/actionRecords";
import type { RewriteActionBackend } from "../actions/rewriteActions";
import type { CommitReorderPlan, InteractiveRebaseActionPlan, ResetPlan } from "../ipc";
import { repositorySnapshot } from "../repository/snapshotFixture.testSupport";
import {
  beginRecomposition,
  finishRecomposition,
  interactiveRebaseStep,
  moveCommit,
  restoreOriginal,
  undoLastStep,
  type RecomposeBackend,
  type RecomposeDependencies,
} from "./recomposeActions";
import { RecomposeStore } from "./recomposeStore";
import type { RepositoryState } from "../ipc";

const id = (digit: string) => digit.repeat(40);
const HEAD = id("d");
const SESSION = { path: PATH, branch: "topic", startTip: id("9"), safetyRef: "refs/vellumark/rebase-backups/topic" };

const after = (commit: string, repositoryState: RepositoryState = "clean"): HistoryActionResult => ({
  contractVersion: 1,
  repository: repositorySnapshot(PATH, { head: { kind: "branch", name: "topic", commit }, repositoryState }),
  commit,
  output: "",
});

const reorderPlan = (over: Partial<CommitReorderPlan> = {}): CommitReorderPlan => ({
  contractVersion: 1,
  source: HEAD,
  target: id("b"),
  head: HEAD,
  base: id("a"),
  commits: [
    { id: id("b"), subject: "Add B" },
    { id: HEAD, subject: "Add D" },
    { id: id("c"), subject: "Add C" },
  ],
  dirtyPaths: [],
  ...over,
});

const actionPlan = (action: "fixup" | "edit", over: Partial<InteractiveRebaseActionPlan> = {}): InteractiveRebaseActionPlan => ({
  contractVersion: 1,
  action,
  selected: [id("c")],
  head: HEAD,
  base: id("a"),
  commits: [
    { id: id("b"), subject: "Add B" },
    { id: id("c"), subject: "Add C" },
    { id: HEAD, subject: "Add D" },
  ],
  dirtyPaths: [],
  ...over,
});

const resetPlan = (over: Partial<ResetPlan> = {}): ResetPlan => ({
  contractVersion: 1,
  target: SESSION.startTip,
  head: HEAD,
  subject: "Add D",
  commits: [],
  files: [],
  additions: 0,
  deletions: 0,
  dirtyPaths: [],
  targetReachableFromHead: false,
  recoveryCommand: `git reset --hard ${HEAD}`,
  commitCount: 0,
  fileCount: 0,
  worktreeFingerprint: "shown-worktree",
  ...over,
});

function setUp(over: Partial<RecomposeBackend> = {}, confirm = true) {
  const { backend, calls } = recordingBackend<RecomposeBackend>({
    beginCommitReorderSession: async ({ branch }) => ({ contractVersion: 1, branch, startTip: SESSION.startTip, safetyRef: SESSION.safetyRef }),
    finishCommitReorderSession: async () => null,
    planCommitReorder: async () => reorderPlan(),
    executeCommitReorder: async () => after(id("e")),
    planInteractiveRebaseAction: async ({ action }) => actionPlan(action),
    executeInteractiveRebaseAction: async () => after(id("f")),
    undo: async () => ({ contractVersion: 1, repository: after(id("7")).repository, message: "Undid Reorder commits." }),
    planReset: async () => resetPlan(),
    executeReset: async () => after(SESSION.startTip),
    ...over,
  });
  const host = new FakeHost();
  host.active = repositorySnapshot(PATH, { head: { kind: "branch", name: "topic", commit: HEAD } });
  const sessions = new RecomposeStore();
  const dialogs = new ScriptedDialogs({ confirm });
  const rewrite = { host, dialogs, backend: {} as RewriteActionBackend, clearComparison: () => undefined };
  const deps: RecomposeDependencies = { host, backend, dialogs, sessions, rewrite, loadedCommits: () => [{ id: HEAD, parents: [id("b")], references: [] }] };
  return { deps, host, calls, sessions, dialogs };
}

const started = (setup: ReturnType<typeof setUp>) => {
  setup.sessions.start(SESSION);
  return setup;
};

describe("a recomposition session", () => {
  it("begins with the branch and the tip the window shows, and selects the tip", async () => {
    const { deps, calls, sessions, host } = setUp();
    await beginRecomposition(deps, "topic", HEAD);
    expect(calls).toEqual([["beginCommitReorderSession", { path: PATH, branch: "topic", expectedTip: HEAD }]]);
    expect(sessions.getState().session).toEqual(SESSION);
    expect(host.selected).toEqual([{ kind: "commit", id: HEAD }]);
  });

  it("a branch whose tip is a merge starts no session: nothing of it could be moved", async () => {
    const setup = setUp();
    setup.deps.loadedCommits = () => [{ id: HEAD, parents: [id("b"), id("c")], references: [] }];
    await beginRecomposition(setup.deps, "topic", HEAD);
    expect(setup.calls).toEqual([]);
    expect(setup.sessions.getState().session).toBeNull();
    expect(setup.host.error).toBe(`Commit reordering does not support merge commits yet: the tip of topic (${HEAD.slice(0, 8)}) is a merge commit.`);
  });

  it("a refused begin starts no session and shows the text", async () => {
    const { deps, sessions, host } = setUp({ beginCommitReorderSession: () => Promise.reject(new Error("Git failed: branch history changed; open commit reordering again")) });
    await beginRecomposition(deps, "topic", HEAD);
    expect(sessions.getState().session).toBeNull();
    expect(host.error).toBe("Git failed: branch history changed; open commit reordering again");
  });

  it("moves a commit with the plan's source, target, head and base after asking", async () => {
    const setup = started(setUp());
    await moveCommit(setup.deps, "d1", "b1", "before");
    expect(setup.dialogs.asked.map((question) => question.text)).toEqual(["Reorder “Add D” and “Add B”?\n\nThis rewrites 3 commits on topic."]);
    expect(setup.calls).toEqual([
      ["planCommitReorder", { path: PATH, source: "d1", target: "b1", placement: "before" }],
      ["executeCommitReorder", { path: PATH, source: HEAD, target: id("b"), placement: "before", expectedHead: HEAD, expectedBase: id("a") }],
    ]);
    expect(setup.host.selected).toEqual([{ kind: "commit", id: id("e") }]);
    expect(setup.sessions.getState()).toEqual({ session: SESSION, running: false });
  });

  it.each([
    { name: "a move with local changes", run: (deps: RecomposeDependencies) => moveCommit(deps, "d", "b", "after"), over: { planCommitReorder: async () => reorderPlan({ dirtyPaths: ["x"] }) }, text: "Commit reordering requires a clean working tree. Commit or stash the current changes first." },
    { name: "a fixup with local changes", run: (deps: RecomposeDependencies) => interactiveRebaseStep(deps, "fixup", [id("c")], id("b")), over: { planInteractiveRebaseAction: async () => actionPlan("fixup", { dirtyPaths: ["x"] }) }, text: "Interactive rebase requires a clean working tree. Commit or stash the current changes first." },
    { name: "a restore with local changes", run: restoreOriginal, over: { planReset: async () => resetPlan({ dirtyPaths: ["x"] }) }, text: "Canceling commit reordering requires a clean working tree. Commit or stash the current changes first." },
  ])("$name is refused before any question", async ({ run, over, text }) => {
    const setup = started(setUp(over));
    await run(setup.deps);
    expect(setup.host.error).toBe(text);
    expect(setup.dialogs.asked).toEqual([]);
    expect(setup.sessions.getState().session).toEqual(SESSION);
  });

  it("a fixup that takes in the oldest commit fails before any backend call", async () => {
    const setup = started(setUp());
    await interactiveRebaseStep(setup.deps, "fixup", [id("c"), id("b")], id("b"));
    expect(setup.host.error).toBe("The oldest branch commit cannot be fixed up because its predecessor is outside this interactive rebase.");
    expect(setup.calls).toEqual([]);
  });

  it.each([
    {
      action: "fixup" as const,
      text:
        "Fix up selected commits?\n\n- cccccccc Add C\n\nEach selected commit will be folded into the commit immediately before it and its message will be discarded.\n\nThis rewrites 3 commits.",
      state: "clean",
      session: true,
    },
    {
      action: "edit" as const,
      text:
        "Pause to edit commit?\n\n- cccccccc Add C\n\nGit will pause after applying this commit so you can amend its contents, then continue or abort from the recovery card.\n\nThis rewrites 3 commits.",
      state: "rebase",
      session: false,
    },
  ])("$action asks over the selected commits; a rebase left stopped ends the session: $session", async ({ action, text, state, session }) => {
    const setup = started(setUp({ executeInteractiveRebaseAction: async () => after(id("f"), state as RepositoryState) }));
    await interactiveRebaseStep(setup.deps, action, [id("c")], id("b"));
    expect(setup.dialogs.asked[0].text).toBe(text);
    expect(setup.calls[1]).toEqual(["executeInteractiveRebaseAction", { path: PATH, commits: [id("c")], action, expectedHead: HEAD, expectedBase: id("a") }]);
    expect(setup.sessions.getState().session !== null).toBe(session);
  });

  it("undo selects the new HEAD and says what the journal undid", async () => {
    const setup = started(setUp());
    await undoLastStep(setup.deps);
    expect(setup.host.selected).toEqual([{ kind: "commit", id: id("7") }]);
    expect(setup.host.message).toBe("Undid Reorder commits.");
  });

  it("restore asks, resets hard to the start tip, finishes and ends the session", async () => {
    const setup = started(setUp());
    await restoreOriginal(setup.deps);
    expect(setup.dialogs.asked[0].text).toBe(
      "Restore topic to its original tip 99999999?\n\nThis discards every reorder, drop, squash, and fixup made during this session.",
    );
    expect(setup.calls).toEqual([
      ["planReset", { path: PATH, target: SESSION.startTip }],
      ["executeReset", { path: PATH, target: SESSION.startTip, expectedHead: HEAD, mode: "hard", expectedWorktree: "shown-worktree" }],
      ["finishCommitReorderSession", { path: PATH, safetyRef: SESSION.safetyRef, expectedStartTip: SESSION.startTip }],
    ]);
    expect(setup.sessions.getState().session).toBeNull();
  });

  it("a cancelled restore keeps the session; a failed finish keeps it to try again", async () => {
    const cancelled = started(setUp({}, false));
    await restoreOriginal(cancelled.deps);
    expect(cancelled.sessions.getState().session).toEqual(SESSION);
    const failing = started(setUp({ finishCommitReorderSession: () => Promise.reject(new Error("Git failed: cannot lock ref")) }));
    await finishRecomposition(failing.deps);
    expect(failing.sessions.getState().session).toEqual(SESSION);
    expect(failing.host.error).toBe("Git failed: cannot lock ref");
    const done = started(setUp());
    await finishRecomposition(done.deps);
    expect(done.sessions.getState().session).toBeNull();
  });

  it("one step at a time, and none without a session", async () => {
    const idle = setUp();
    await moveCommit(idle.deps, "d", "b", "before");
    expect(idle.calls).toEqual([]);
    let release: () => void = () => undefined;
    const setup = started(setUp({ planCommitReorder: () => new Promise((resolve) => (release = () => resolve(reorderPlan()))) }));
    const first = moveCommit(setup.deps, "d", "b", "before");
    expect(setup.sessions.getState().running).toBe(true);
    await undoLastStep(setup.deps);
    release();
    await first;
    expect(setup.calls.map(([name]) => name)).toEqual(["planCommitReorder", "executeCommitReorder"]);
    expect(setup.sessions.getState().running).toBe(false);
  });
});
