import { describe, expect, it } from "vitest";
import { repositorySnapshot } from "../repository/snapshotFixture.testSupport";
import type { RepositoryHead } from "../repository/types";
import { FakeHost, PATH, recordingBackend, ScriptedDialogs } from "./actionFakes.testSupport";
import { rebaseBranchOnto, rebaseSelectedOnto, type RebaseActionBackend, type RebaseActionDependencies } from "./rebaseActions";
import type { RebasePlan, RebasePlanKind, RebaseResult } from "./rebaseRecords";
import { CURRENT_BRANCH } from "./rebaseTexts";
import type { RepositoryState } from "../ipc";

const id = (digit: string) => digit.repeat(40);
const HEAD = id("a");
const MAIN = id("b");
const RESULT = id("d");

const plan = (kind: RebasePlanKind = "rebase", over: Partial<RebasePlan> = {}): RebasePlan => ({
  contractVersion: 1,
  target: MAIN,
  targetName: "main",
  head: HEAD,
  mergeBase: id("c"),
  subject: "Main work",
  kind,
  commits: kind === "alreadyUpToDate" ? [] : [{ id: HEAD, subject: "Feature work" }],
  files: [],
  additions: 0,
  deletions: 0,
  dirtyPaths: [],
  ...over,
});

const result = (repositoryState: RepositoryState = "clean"): RebaseResult => ({
  contractVersion: 1,
  repository: repositorySnapshot(PATH, { repositoryState, head: { kind: "branch", name: "feature", commit: RESULT } }),
  commit: RESULT,
  output: "",
});

const onFeature: RepositoryHead = { kind: "branch", name: "feature", commit: HEAD };
const onMain: RepositoryHead = { kind: "branch", name: "main", commit: MAIN };
const detached: RepositoryHead = { kind: "detached", commit: HEAD };

function setUp(over: Partial<RebaseActionBackend> = {}, answers: { confirm?: boolean } = {}, head: RepositoryHead = onFeature) {
  const base: RebaseActionBackend = {
    planRebase: async () => plan(),
    executeRebase: async () => result(),
    planRebaseBranch: async () => plan(),
    executeRebaseBranch: async () => result(),
    planRebaseSelection: async () => plan(),
    executeRebaseSelection: async () => result(),
  };
  const { backend, calls } = recordingBackend({ ...base, ...over });
  const host = new FakeHost();
  host.active = repositorySnapshot(PATH, { head });
  const dialogs = new ScriptedDialogs(answers);
  const closed: string[] = [];
  const deps: RebaseActionDependencies = {
    host,
    backend,
    dialogs,
    closeMergePreview: () => closed.push("preview"),
    clearReview: () => closed.push("review"),
  };
  return { deps, calls, host, dialogs, closed };
}

const refusal = (text: string) => async () => {
  throw text;
};

describe("rebasing the selected commits onto a target", () => {
  it("plans the selection in row order, confirms, and executes with what the plan saw on the checked-out branch", async () => {
    const planned = plan("rebase", {
      commits: [
        { id: id("1"), subject: "Older" },
        { id: id("2"), subject: "Newer" },
      ],
    });
    const { deps, calls, host, dialogs } = setUp({ planRebaseSelection: async () => planned });
    await rebaseSelectedOnto(deps, ["HEAD", "HEAD~1"], "main");
    expect(calls).toEqual([
      ["planRebaseSelection", { path: PATH, commits: ["HEAD", "HEAD~1"], target: "main" }],
      [
        "executeRebaseSelection",
        { path: PATH, commits: [id("1"), id("2")], target: "main", expectedHead: HEAD, expectedTarget: MAIN, expectedBranch: "feature" },
      ],
    ]);
    expect(dialogs.asked.map((question) => question.text.split("\n")[0])).toEqual(["Rebase 2 selected commits on feature onto main?"]);
    expect(host.selected).toEqual([{ kind: "commit", id: RESULT }]);
    expect(host.message).toBe("Rebased 2 selected commits onto main.");
    expect(host.events).toEqual(["pending", "cleared", "changed", "working tree", "log", "idle"]);
  });

  it.each([
    { name: "a rebase that stops for a conflict", state: "rebase", message: "Rebase paused; resolve conflicts to continue, or abort to restore the original branch." },
    { name: "a finished rebase", state: "clean", message: "Rebased 1 selected commit onto main." },
  ])("says what $name left", async ({ state, message }) => {
    const { deps, host } = setUp({ executeRebaseSelection: async () => result(state as RepositoryState) });
    await rebaseSelectedOnto(deps, [HEAD], "main");
    expect(host.message).toBe(message);
    expect(host.error).toBeNull();
  });

  it("names a detached HEAD the current branch, in the question and as the expected branch", async () => {
    const { deps, calls, dialogs } = setUp({}, {}, detached);
    await rebaseSelectedOnto(deps, [HEAD], "main");
    expect(dialogs.asked[0].text.split("\n")[0]).toBe("Rebase 1 selected commit on current branch onto main?");
    expect((calls[1][1] as { expectedBranch: string }).expectedBranch).toBe(CURRENT_BRANCH);
  });

  it("does nothing without a selection", async () => {
    const { deps, calls, host } = setUp();
    await rebaseSelectedOnto(deps, [], "main");
    expect(calls).toEqual([]);
    expect(host.events).toEqual([]);
  });

  it.each([
    {
      name: "a refused plan",
      over: { planRebaseSelection: refusal("Git failed: select a continuous range on the checked-out branch ending at its tip; omitted commits cannot be silently removed by rebase") },
      calls: ["planRebaseSelection"],
      error: "Git failed: select a continuous range on the checked-out branch ending at its tip; omitted commits cannot be silently removed by rebase",
    },
    {
      name: "a refused execute",
      over: { executeRebaseSelection: refusal("Git failed: repository history changed; review the selected rebase again") },
      calls: ["planRebaseSelection", "executeRebaseSelection"],
      error: "Git failed: repository history changed; review the selected rebase again",
    },
  ])("shows $name's text unchanged and reads the repository again", async ({ over, calls: expected, error }) => {
    const { deps, calls, host } = setUp(over);
    await rebaseSelectedOnto(deps, [HEAD], "main");
    expect(calls.map(([name]) => name)).toEqual(expected);
    expect(host.error).toBe(error);
    expect(host.message).toBeNull();
    expect(host.events).toContain(`reread ${PATH}`);
    expect(host.isPending).toBe(false);
  });

  it("a cancelled question executes nothing and says nothing", async () => {
    const { deps, calls, host } = setUp({}, { confirm: false });
    await rebaseSelectedOnto(deps, [HEAD], "main");
    expect(calls.map(([name]) => name)).toEqual(["planRebaseSelection"]);
    expect(host.message).toBeNull();
    expect(host.error).toBeNull();
  });

  it("returns at once while another action is pending", async () => {
    const { deps, calls, host } = setUp();
    host.isPending = true;
    await rebaseSelectedOnto(deps, [HEAD], "main");
    expect(calls).toEqual([]);
  });
});

describe("rebasing a branch onto a target", () => {
  it.each([
    { name: "named as the checked-out branch", branch: "feature" },
    { name: "given as the current branch", branch: CURRENT_BRANCH },
  ])("the checked-out branch, $name, is planned and executed where it stands", async ({ branch }) => {
    const { deps, calls, host, closed } = setUp({ planRebase: async () => plan("rebase", { targetName: "main" }) });
    await rebaseBranchOnto(deps, branch, " main ");
    expect(calls).toEqual([
      ["planRebase", { path: PATH, target: " main " }],
      ["executeRebase", { path: PATH, target: "main", expectedHead: HEAD, expectedTarget: MAIN }],
    ]);
    expect(closed).toEqual(["preview", "review"]);
    expect(host.selected).toEqual([{ kind: "commit", id: RESULT }]);
    expect(host.message).toBe("Rebased feature onto main. Original tip: aaaaaaa.");
  });

  it("another branch is planned and executed by its name, the checked-out one left alone", async () => {
    const { deps, calls, host, dialogs } = setUp({}, {}, onMain);
    await rebaseBranchOnto(deps, "feature", "main");
    expect(calls).toEqual([
      ["planRebaseBranch", { path: PATH, branch: "feature", target: "main" }],
      ["executeRebaseBranch", { path: PATH, branch: "feature", target: "main", expectedHead: HEAD, expectedTarget: MAIN }],
    ]);
    expect(dialogs.asked[0].text.split("\n")[0]).toBe("feature will be rebased onto main.");
    expect(host.message).toBe("Rebased feature onto main. Original tip: aaaaaaa.");
  });

  it("a rebase that stops says so", async () => {
    const { deps, host } = setUp({ executeRebase: async () => result("rebase") });
    await rebaseBranchOnto(deps, "feature", "main");
    expect(host.message).toBe("Rebase started for feature; resolve conflicts to continue. Original tip: aaaaaaa.");
  });

  it.each([
    {
      name: "the current branch of a detached HEAD",
      head: detached,
      branch: CURRENT_BRANCH,
      planned: plan(),
      calls: [],
      error: "Rebase requires a checked out branch.",
    },
    {
      name: "another branch while the working tree has changes",
      head: onMain,
      branch: "feature",
      planned: plan("rebase", { dirtyPaths: ["a.txt", "b.txt"] }),
      calls: ["planRebaseBranch"],
      error: "Rebasing another branch requires a clean working tree. Switch to that branch first, or commit or stash 2 paths.",
    },
  ])("fails for $name before anything runs, and reads the repository again", async ({ head, branch, planned, calls: expected, error }) => {
    const { deps, calls, host, dialogs } = setUp({ planRebaseBranch: async () => planned }, {}, head);
    await rebaseBranchOnto(deps, branch, "main");
    expect(calls.map(([name]) => name)).toEqual(expected);
    expect(dialogs.asked).toEqual([]);
    expect(host.error).toBe(error);
    expect(host.events).toContain(`reread ${PATH}`);
  });

  it("the checked-out branch with changes is rebased: the backend carries them", async () => {
    const { deps, calls } = setUp({ planRebase: async () => plan("rebase", { dirtyPaths: ["a.txt"] }) });
    await rebaseBranchOnto(deps, "feature", "main");
    expect(calls.map(([name]) => name)).toEqual(["planRebase", "executeRebase"]);
  });

  it("a branch already based on its target gets a notice and nothing runs", async () => {
    const { deps, calls, host, dialogs } = setUp({ planRebase: async () => plan("alreadyUpToDate") });
    await rebaseBranchOnto(deps, "feature", "main");
    expect(calls.map(([name]) => name)).toEqual(["planRebase"]);
    expect(dialogs.asked).toEqual([{ kind: "notice", text: "feature is already based on main." }]);
    expect(host.message).toBeNull();
    expect(host.error).toBeNull();
  });

  it("a refused execute shows the backend's text and reads the repository again", async () => {
    const { deps, host, closed } = setUp({ executeRebase: refusal("Git failed: HEAD changed; review the rebase action again") });
    await rebaseBranchOnto(deps, "feature", "main");
    expect(host.error).toBe("Git failed: HEAD changed; review the rebase action again");
    expect(host.events).toContain(`reread ${PATH}`);
    expect(closed).toEqual([]);
  });

  it("a cancelled question executes nothing", async () => {
    const { deps, calls, host } = setUp({}, { confirm: false });
    await rebaseBranchOnto(deps, "feature", "main");
    expect(calls.map(([name]) => name)).toEqual(["planRebase"]);
    expect(host.message).toBeNull();
  });
});
