import { describe, expect, it } from "vitest";
import { repositorySnapshot } from "../repository/snapshotFixture.testSupport";
import type { CherryPickPlan, HistoryActionResult, ResetPlan, RevertPlan } from "./actionRecords";
import {
  cherryPickCommit,
  cherryPickSelection,
  resetToCommit,
  revertCommit,
  undoOrRedo,
  type CommitActionBackend,
  type CommitActionDependencies,
} from "./commitActions";
import { backendFailure } from "../ipc/backendFailure.testSupport";
import { FakeHost, PATH, recordingBackend, ScriptedDialogs, type BackendCall } from "./actionFakes.testSupport";

const id = (digit: string) => digit.repeat(40);
const HEAD = id("f");
const MERGE = id("e");

const after = (commit: string): HistoryActionResult => ({
  contractVersion: 1,
  repository: repositorySnapshot(PATH, { head: { kind: "branch", name: "main", commit } }),
  commit,
  output: "",
});

const resetPlan: ResetPlan = {
  contractVersion: 1,
  target: id("a"),
  head: HEAD,
  subject: "Older",
  commits: [{ id: HEAD, subject: "Newest" }],
  files: [],
  additions: 0,
  deletions: 0,
  dirtyPaths: [],
  targetReachableFromHead: true,
  recoveryCommand: `git reset --hard ${HEAD}`,
  commitCount: 1,
  fileCount: 0,
  worktreeFingerprint: "shown-worktree",
};

const commitPlan = (commit: string, mainline: number | null, over: Partial<RevertPlan> = {}): RevertPlan => ({
  contractVersion: 1,
  commit,
  head: HEAD,
  subject: "Merge topic",
  parents: commit === MERGE ? [id("1"), id("2")] : [id("1")],
  mainline,
  files: [],
  additions: 0,
  deletions: 0,
  dirtyPaths: [],
  reachableFromHead: true,
  ...over,
});
const pickPlan = (commit: string, mainline: number | null, over: Partial<CherryPickPlan> = {}): CherryPickPlan => {
  const plan: Partial<RevertPlan> = commitPlan(commit, mainline);
  delete plan.reachableFromHead;
  return { ...(plan as Omit<RevertPlan, "reachableFromHead">), alreadyReachable: false, ...over };
};

type Call = BackendCall;

/** The backend's commands answering from plans; every call is kept in order. */
function fakeBackend(over: Partial<CommitActionBackend> = {}): { backend: CommitActionBackend; calls: Call[] } {
  const base: CommitActionBackend = {
    planReset: async () => resetPlan,
    executeReset: async (args) => after(args.target),
    planRevert: async (args) => commitPlan(args.commit, args.mainline ?? null),
    executeRevert: async () => after(id("d")),
    planCherryPick: async (args) => pickPlan(args.commit, args.mainline ?? null),
    executeCherryPick: async () => after(id("d")),
    planCherryPickSelection: async (args) => ({ contractVersion: 1, head: HEAD, commits: [...args.commits].reverse().map((commit) => pickPlan(commit, null)) }),
    executeCherryPickSelection: async () => after(id("d")),
    undo: async () => ({ contractVersion: 1, repository: repositorySnapshot(PATH), message: "Undid Stage all changes." }),
    redo: async () => ({ contractVersion: 1, repository: repositorySnapshot(PATH), message: "Redid Stage all changes." }),
    ...over,
  };
  return recordingBackend(base);
}

function setup(options: { answers?: ConstructorParameters<typeof ScriptedDialogs>[0]; backend?: Partial<CommitActionBackend> } = {}) {
  const host = new FakeHost();
  const dialogs = new ScriptedDialogs(options.answers);
  const { backend, calls } = fakeBackend(options.backend);
  const deps: CommitActionDependencies = { host, backend, dialogs };
  return { host, dialogs, calls, deps };
}

const names = (calls: Call[]) => calls.map(([name]) => name);

describe("reset", () => {
  it("executes with the plan's target and head, then applies, reloads, selects and reports", async () => {
    const { host, dialogs, calls, deps } = setup();
    await resetToCommit(deps, "a1b2c3d", "hard");
    expect(calls).toEqual([
      ["planReset", { path: PATH, target: "a1b2c3d" }],
      ["executeReset", { path: PATH, target: id("a"), expectedHead: HEAD, mode: "hard", expectedWorktree: "shown-worktree" }],
    ]);
    expect(dialogs.asked.map((question) => question.kind)).toEqual(["confirm"]);
    expect(dialogs.asked[0].text.startsWith("Reset current branch to this commit (aaaaaaa) using --hard?\n\nOlder\n\n")).toBe(true);
    expect(host.applied).toEqual([after(id("a")).repository]);
    expect(host.selected).toEqual([{ kind: "commit", id: id("a") }]);
    expect(host.message).toBe(`Reset current branch to this commit (aaaaaaa). Recovery: git reset --hard ${HEAD}`);
    expect(host.error).toBeNull();
    expect(host.events).toEqual(["pending", "cleared", "changed", "working tree", "log", "idle"]);
  });

  it.each(["mixed", "soft"] as const)("a %s reset selects the uncommitted changes afterwards", async (mode) => {
    const { host, deps } = setup();
    await resetToCommit(deps, id("a"), mode);
    expect(host.selected).toEqual([{ kind: "draft" }]);
  });

  it("a cancelled confirmation ends without an execute and without a message", async () => {
    const { host, calls, deps } = setup({ answers: { confirm: false } });
    await resetToCommit(deps, id("a"), "hard");
    expect(names(calls)).toEqual(["planReset"]);
    expect(host.message).toBeNull();
    expect(host.error).toBeNull();
    expect(host.applied).toEqual([]);
    expect(host.isPending).toBe(false);
  });

  it("a refused execute says what to do, reads the repository again and is not retried", async () => {
    const { host, calls, deps } = setup({
      backend: {
        executeReset: async () => {
          throw backendFailure("Git failed: HEAD changed; review the reset action again", "refused");
        },
      },
    });
    await resetToCommit(deps, id("a"), "hard");
    expect(host.error).toBeNull();
    expect(host.message).toBe("HEAD changed; review the reset action again.");
    expect(names(calls)).toEqual(["planReset", "executeReset"]);
    expect(host.applied).toEqual([repositorySnapshot(PATH, { repositoryState: "revert" })]);
    expect(host.selected).toEqual([]);
    expect(host.events).toEqual(["pending", "cleared", `reread ${PATH}`, "changed", "working tree", "log", "idle"]);
  });

  it("a failed re-read after a failure is not shown over the failure", async () => {
    const { host, deps } = setup({
      backend: {
        planReset: async () => {
          throw "Git failed: bare repositories do not support history actions";
        },
      },
    });
    host.reread_answer = async () => {
      throw "path is not a Git repository: /repos/app";
    };
    await resetToCommit(deps, id("a"), "hard");
    expect(host.error).toBe("Git failed: bare repositories do not support history actions");
    expect(host.applied).toEqual([]);
    expect(host.isPending).toBe(false);
  });

  it.each([
    ["an action is pending", (host: FakeHost) => (host.isPending = true)],
    ["no repository is open", (host: FakeHost) => (host.active = null)],
  ])("nothing starts while %s", async (_, arrange) => {
    const { host, calls, dialogs, deps } = setup();
    arrange(host);
    await resetToCommit(deps, id("a"), "hard");
    expect(calls).toEqual([]);
    expect(dialogs.asked).toEqual([]);
    expect(host.events).toEqual([]);
  });

  it("an action that ends after the user moved to another tab updates that repository's tab only", async () => {
    const { host, deps } = setup({ answers: { confirm: true } });
    const confirm = deps.dialogs.confirm;
    deps.dialogs.confirm = async (text) => {
      host.active = repositorySnapshot("/repos/other");
      return confirm(text);
    };
    await resetToCommit(deps, id("a"), "hard");
    expect(host.applied).toHaveLength(1);
    expect(host.selected).toEqual([]);
    expect(host.events).not.toContain("changed");
    expect(host.message).toBe(`Reset current branch to this commit (aaaaaaa). Recovery: git reset --hard ${HEAD}`);
  });
});

describe("a revert that stops on conflicts", () => {
  const CONFLICT = "Git failed: CONFLICT (content): Merge conflict in a.txt\nerror: could not revert ccccccc... c\nhint: After resolving the conflicts, mark them";
  const stopped = () =>
    setup({
      backend: {
        executeRevert: async () => {
          throw backendFailure(CONFLICT, "conflict");
        },
      },
    });

  it("hands over to the recovery of the revert: no error, the repository read again, and a line that says what waits", async () => {
    const { host, deps } = stopped();
    await revertCommit(deps, id("c"));
    expect(host.error).toBeNull();
    expect(host.applied).toEqual([repositorySnapshot(PATH, { repositoryState: "revert" })]);
    expect(host.message).toBe("Revert paused on conflicts. Resolve them to continue, or abort.");
    expect(host.events).toEqual(["pending", "cleared", `reread ${PATH}`, "changed", "working tree", "log", "idle"]);
  });

  it("says git stopped, with git's text as the details, when the repository turns out to hold no operation to recover", async () => {
    const { host, deps } = stopped();
    host.reread_answer = async () => repositorySnapshot(PATH);
    await revertCommit(deps, id("c"));
    expect(host.error).toBe("Git stopped on conflicts.");
    expect(host.errorExtras?.details).toBe(CONFLICT.slice("Git failed: ".length));
    expect(host.message).toBeNull();
  });
});

describe("mainline choice", () => {
  it("reverting a merge offers one choice per parent with the first chosen; cancelling calls no execute", async () => {
    const { host, dialogs, calls, deps } = setup({ answers: { choose: null } });
    await revertCommit(deps, MERGE);
    expect(dialogs.asked).toEqual([
      {
        kind: "choose",
        text: "Revert merge commit eeeeeee using which mainline parent?",
        title: "Revert merge commit",
        okLabel: "Revert merge",
        choices: [
          { value: "1", label: "Parent 1 · main", detail: `1. ${"1".repeat(12)}` },
          { value: "2", label: "Parent 2", detail: `2. ${"2".repeat(12)}` },
        ],
        initial: "1",
      },
    ]);
    expect(calls).toEqual([["planRevert", { path: PATH, commit: MERGE, mainline: null }]]);
    expect(host.error).toBeNull();
    expect(host.message).toBeNull();
  });

  it.each([
    { action: "revert", answer: "2", replans: [null, 2], executed: 2 },
    { action: "revert", answer: "1", replans: [null, 1], executed: 1 },
    { action: "cherryPick", answer: "2", replans: [null, 2], executed: 2 },
  ] as const)("$action of a merge with choice $answer plans again and executes that mainline", async ({ action, answer, replans, executed }) => {
    const { dialogs, calls, deps } = setup({ answers: { choose: answer } });
    await (action === "revert" ? revertCommit(deps, MERGE) : cherryPickCommit(deps, MERGE));
    const plan = action === "revert" ? "planRevert" : "planCherryPick";
    const execute = action === "revert" ? "executeRevert" : "executeCherryPick";
    expect(calls).toEqual([
      ...replans.map((mainline): Call => [plan, { path: PATH, commit: MERGE, mainline }]),
      [execute, { path: PATH, commit: MERGE, expectedHead: HEAD, mainline: executed }],
    ]);
    expect(dialogs.asked[1].text.split("\n")[0]).toContain(`? using parent ${executed} (${String(executed).repeat(7)})`);
  });

  it("names the parents the history shows by subject and branch", async () => {
    const { dialogs, deps } = setup({ answers: { choose: null } });
    const known: Record<string, { subject: string; branches: string[] }> = {
      [MERGE]: { subject: "Merge branch 'topic'", branches: ["main"] },
      ["1".repeat(40)]: { subject: "Main change", branches: [] },
      ["2".repeat(40)]: { subject: "Topic change", branches: ["topic"] },
    };
    await revertCommit({ ...deps, lookup: (id) => known[id] ?? null }, MERGE);
    expect(dialogs.asked[0].choices?.map((choice) => choice.label)).toEqual(["Main change · main", "Topic change · topic"]);
  });

  it("the plan's own mainline is chosen first, and keeping it plans only once", async () => {
    const { dialogs, calls, deps } = setup({ backend: { planRevert: async (args) => commitPlan(args.commit, 2) } });
    await revertCommit(deps, MERGE);
    expect(dialogs.asked[0].initial).toBe("2");
    expect(names(calls)).toEqual(["planRevert", "executeRevert"]);
  });

  it("a cancelled mainline question ends the flow silently", async () => {
    const { host, dialogs, calls, deps } = setup({ answers: { choose: null } });
    await cherryPickCommit(deps, MERGE);
    expect(dialogs.asked.map((question) => question.kind)).toEqual(["choose"]);
    expect(names(calls)).toEqual(["planCherryPick"]);
    expect(host.message).toBeNull();
  });

  it("an ordinary commit is never asked about and executes without a mainline", async () => {
    const { host, dialogs, calls, deps } = setup();
    await revertCommit(deps, id("c"));
    expect(dialogs.asked.map((question) => question.kind)).toEqual(["confirm"]);
    expect(calls[1]).toEqual(["executeRevert", { path: PATH, commit: id("c"), expectedHead: HEAD, mainline: null }]);
    expect(host.message).toBe("Reverted ccccccc as ddddddd.");
    expect(host.selected).toEqual([{ kind: "commit", id: id("d") }]);
  });
});

describe("notices that end a flow before any execute", () => {
  it.each([
    {
      name: "a revert over local changes",
      run: (deps: CommitActionDependencies) => revertCommit(deps, id("c")),
      backend: { planRevert: async () => commitPlan(id("c"), null, { dirtyPaths: ["notes.txt"] }) },
      notice: "Revert requires a clean working tree.\n\nCommit or stash these paths first:\n- notes.txt",
    },
    {
      name: "a revert of a commit off the branch",
      run: (deps: CommitActionDependencies) => revertCommit(deps, id("c")),
      backend: { planRevert: async () => commitPlan(id("c"), null, { reachableFromHead: false }) },
      notice: "Commit ccccccc is not part of the checked-out history and cannot be reverted here.",
    },
    {
      name: "a cherry-pick over local changes",
      run: (deps: CommitActionDependencies) => cherryPickCommit(deps, id("c")),
      backend: { planCherryPick: async () => pickPlan(id("c"), null, { dirtyPaths: ["a", "b"] }) },
      notice: "Cherry-pick requires a clean working tree.\n\nCommit or stash these paths first:\n- a\n- b",
    },
    {
      name: "a cherry-pick of a commit already on the branch",
      run: (deps: CommitActionDependencies) => cherryPickCommit(deps, id("c")),
      backend: { planCherryPick: async () => pickPlan(id("c"), null, { alreadyReachable: true }) },
      notice: "Commit ccccccc is already reachable from HEAD.",
    },
    {
      name: "a selection with a commit over local changes",
      run: (deps: CommitActionDependencies) => cherryPickSelection(deps, [id("3"), id("4")]),
      backend: {
        planCherryPickSelection: async () => ({ contractVersion: 1, head: HEAD, commits: [pickPlan(id("4"), null), pickPlan(id("3"), null, { dirtyPaths: ["x"] })] }),
      },
      notice: "Cherry-pick requires a clean working tree. Commit or stash your changes first.",
    },
  ])("$name", async ({ run, backend, notice }) => {
    const { host, dialogs, calls, deps } = setup({ backend });
    await run(deps);
    expect(dialogs.asked).toEqual([{ kind: "notice", text: notice }]);
    expect(names(calls).some((name) => name.startsWith("execute"))).toBe(false);
    expect(host.message).toBeNull();
    expect(host.error).toBeNull();
    expect(host.isPending).toBe(false);
  });
});

describe("cherry-pick selection", () => {
  it("plans the rows in list order and executes the plan's ids in the plan's order", async () => {
    const rows = [id("5"), id("4"), id("3")];
    const { host, dialogs, calls, deps } = setup();
    await cherryPickSelection(deps, rows);
    expect(calls).toEqual([
      ["planCherryPickSelection", { path: PATH, commits: rows }],
      ["executeCherryPickSelection", { path: PATH, commits: [id("3"), id("4"), id("5")], expectedHead: HEAD }],
    ]);
    expect(dialogs.asked[0].text.split("\n\n")[0]).toBe("Cherry-pick 3 commits onto the checked-out branch?");
    expect(host.message).toBe("Cherry-picked 3 commits.");
  });
});

describe("undo and redo", () => {
  it.each([
    ["undo", "Undid Stage all changes."],
    ["redo", "Redid Stage all changes."],
  ] as const)("%s shows the backend's message and reloads the views", async (direction, message) => {
    const { host, calls, deps } = setup();
    await undoOrRedo(deps, direction);
    expect(calls).toEqual([[direction, { path: PATH }]]);
    expect(host.message).toBe(message);
    expect(host.selected).toEqual([]);
    expect(host.events).toEqual(["pending", "cleared", "changed", "working tree", "log", "idle"]);
  });

  it("an empty journal's refusal is said plainly, not as a failure of git", async () => {
    const { host, deps } = setup({
      backend: {
        undo: async () => {
          throw backendFailure("Git failed: there is nothing to undo", "refused");
        },
      },
    });
    await undoOrRedo(deps, "undo");
    expect(host.error).toBeNull();
    expect(host.message).toBe("There is nothing to undo.");
  });

  it("a second press while the first still runs does nothing", async () => {
    let finish: () => void = () => undefined;
    const { calls, deps } = setup({
      backend: {
        undo: () =>
          new Promise((resolve) => {
            finish = () => resolve({ contractVersion: 1, repository: repositorySnapshot(PATH), message: "Undid Commit." });
          }),
      },
    });
    const first = undoOrRedo(deps, "undo");
    await undoOrRedo(deps, "undo");
    finish();
    await first;
    expect(names(calls)).toEqual(["undo"]);
  });
});
