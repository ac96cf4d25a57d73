import { describe, expect, it } from "vitest";
import { HEAD, mergePlan as plannedMerge, TOPIC } from "../actions/mergeFixtures.testSupport";
import type { MergePlan } from "../actions/mergeRecords";
import type { WorktreeListEntry, WorktreeRemovalPlan } from "../ipc/generated/commandResults";
import type { OpenedRepositoryState } from "../repository/types";
import { repositorySnapshot } from "../repository/snapshotFixture.testSupport";
import { branchSource, commitSource, headSource, pullRequestSource, type CreationSource } from "./creationSources";
import { createWorktreeActions, type WorktreeBackend, type WorktreeWorkspace } from "./worktreeActions";

const id = (digit: string) => digit.repeat(40);
const MAIN = repositorySnapshot("/p/app");
const LINKED: WorktreeListEntry = {
  path: "/p/app_topic",
  name: "app_topic",
  head: "7".repeat(40),
  branch: "worktree/topic",
  sourceBranch: "main",
  bare: false,
  detached: false,
  prunable: false,
  stale: false,
};
const STALE: WorktreeListEntry = { ...LINKED, path: "/p/app_gone", name: "app_gone", stale: true, prunable: true };
const removalPlan = (worktree: WorktreeListEntry, ignoredFiles: string[] = []): WorktreeRemovalPlan => ({
  contractVersion: 1,
  worktree,
  current: false,
  ignoredFileCount: ignoredFiles.length,
  ignoredFiles,
  otherPrunableWorktrees: [],
});

function fakes(over: Partial<WorktreeBackend> = {}, confirmAnswer = true) {
  const calls: [string, unknown][] = [];
  const log: string[] = [];
  let active: string | null = MAIN.path;
  let pending = false;
  const workspace: WorktreeWorkspace = {
    activePath: () => active,
    commandPending: () => pending,
    setCommandPending: (value) => {
      pending = value;
      log.push(`pending ${value}`);
    },
    clearFeedback: () => log.push("clear"),
    setError: (text) => log.push(`error ${text}`),
    setMessage: (text) => log.push(`message ${text}`),
    setRepositoryError: (text) => log.push(`repository error ${text}`),
    applyOpened: (result) => log.push(`opened ${result.currentRepository.path}`),
    switchTo: (snapshot) => log.push(`switch ${snapshot.path}`),
    invalidateAll: () => log.push("invalidate"),
    closeTab: (path) => log.push(`close ${path}`),
    selectCommit: (commit) => log.push(`select ${commit}`),
    confirm: async (text) => {
      log.push(`confirm ${text.split("\n")[0]}`);
      return confirmAnswer;
    },
    deleteBranchWithWorktree: (branch) => log.push(`delete branch ${branch}`),
  };
  const record =
    <T>(name: string, answer: (args: never) => T) =>
    async (args: unknown) => {
      calls.push([name, args]);
      return answer(args as never);
    };
  const backend: WorktreeBackend = {
    createWorktree: record("create_worktree", (): OpenedRepositoryState => ({ contractVersion: 1, currentRepository: repositorySnapshot("/p/app_topic"), recentRepositories: [] })),
    createHostingPrWorktree: record("create_hosting_pr_worktree", (): OpenedRepositoryState => ({ contractVersion: 1, currentRepository: repositorySnapshot("/p/app_topic"), recentRepositories: [] })),
    removeWorktree: record("remove_worktree", () => null),
    pruneStaleWorktree: record("prune_stale_worktree", () => null),
    planWorktreeRemoval: record("plan_worktree_removal", ({ worktreePath }: { worktreePath: string }) =>
      worktreePath === STALE.path ? removalPlan(STALE) : removalPlan(LINKED, ["build/"]),
    ),
    planMerge: record("plan_merge", (): MergePlan => mergePlan()),
    executeMerge: record("execute_merge", () => ({ contractVersion: 1, repository: MAIN, commit: id("d"), output: "" })),
    ...over,
  };
  const actions = createWorktreeActions(workspace, backend);
  return { actions, calls, log, setActive: (path: string | null) => (active = path) };
}

const mergePlan = (over: Partial<MergePlan> = {}): MergePlan => plannedMerge("mergeCommit", { targetName: "worktree/topic", ...over });

describe("creating a worktree", () => {
  const request = (source: CreationSource, newBranch: string | null) => ({ parent: " /p ", directoryName: " app_topic ", source, newBranch });

  it.each<[string, CreationSource, string | null, object]>([
    ["from the checked-out branch with a new branch", headSource(MAIN) as CreationSource, " worktree/topic ", { branch: "main", remote: null, newBranch: "worktree/topic" }],
    ["from a remote-only branch", branchSource("topic", "origin", { localBranches: [], checkedOutBranch: "main", worktrees: [] }), null, { branch: "topic", remote: "origin", newBranch: null }],
    ["at a commit without a new branch", commitSource(id("e")), null, { branch: id("e"), remote: null, newBranch: null }],
    [
      "at a pull request's head, through GitHub",
      pullRequestSource("Octo/Hello", 7, id("f"), "topic"),
      " pr-7 ",
      { repository: "Octo/Hello", number: 7, headSha: id("f"), newBranch: "pr-7" },
    ],
  ])("%s sends the trimmed values", async (_, source, newBranch, expected) => {
    const { actions, calls, log } = fakes();
    actions.openDialog(MAIN, source);
    await actions.create(request(source, newBranch));
    const command = source.pullRequest ? "create_hosting_pr_worktree" : "create_worktree";
    expect(calls).toEqual([[command, { path: "/p/app", parent: "/p", directoryName: "app_topic", ...expected }]]);
    expect(log).toEqual(["repository error null", "opened /p/app_topic", "invalidate"]);
    expect(actions.getState()).toMatchObject({ dialog: null, pending: false });
  });

  it("keeps the dialog open with the failure as the repository error", async () => {
    const { actions, log } = fakes({
      createWorktree: async () => {
        throw "Git failed: worktree destination already exists: /p/app_topic";
      },
    });
    actions.openDialog(MAIN, headSource(MAIN) as CreationSource);
    await actions.create(request(headSource(MAIN) as CreationSource, "worktree/topic"));
    expect(log).toEqual(["repository error null", "repository error Git failed: worktree destination already exists: /p/app_topic"]);
    expect(actions.getState().dialog).not.toBeNull();
    expect(actions.getState().pending).toBe(false);
  });
});

describe("removing a worktree", () => {
  it.each([
    ["a stale reference is pruned, never removed", STALE, "prune_stale_worktree", []],
    ["a worktree with its folder is removed", LINKED, "remove_worktree", ["build/"]],
  ])("%s", async (_, worktree, command, ignored) => {
    const { actions, calls, log } = fakes();
    await actions.askRemoval(MAIN.path, worktree);
    const args = { path: "/p/app", worktreePath: worktree.path };
    expect(actions.getState().removal).toMatchObject({ worktree, preview: { ignoredFiles: ignored } });
    expect(calls).toEqual([["plan_worktree_removal", args]]);
    await actions.confirmRemoval();
    expect(calls).toEqual([
      ["plan_worktree_removal", args],
      [command, args],
    ]);
    expect(log).toEqual(["repository error null", `close ${worktree.path}`, "invalidate"]);
    expect(actions.getState().removal).toBeNull();
  });

  it("keeps the banner when git refuses, with git's text as the repository error", async () => {
    const refusal = "Git failed: fatal: '/p/app_topic' contains modified or untracked files, use --force to delete it";
    const { actions, log } = fakes({
      removeWorktree: async () => {
        throw refusal;
      },
    });
    await actions.askRemoval(MAIN.path, LINKED);
    await actions.confirmRemoval();
    expect(log).toEqual(["repository error null", `repository error ${refusal}`]);
    expect(actions.getState().removal).not.toBeNull();
  });

  it("drops the question when another repository becomes active", async () => {
    const { actions, calls, setActive } = fakes();
    await actions.askRemoval(MAIN.path, LINKED);
    setActive("/p/other");
    actions.activeChanged("/p/other");
    await actions.confirmRemoval();
    expect(actions.getState().removal).toBeNull();
    expect(calls.map(([name]) => name)).toEqual(["plan_worktree_removal"]);
  });

  it("takes a folder deleted since the menu was read as a stale reference", async () => {
    const { actions, calls } = fakes({ planWorktreeRemoval: async () => removalPlan({ ...LINKED, stale: true, prunable: true }) });
    await actions.askRemoval(MAIN.path, LINKED);
    await actions.confirmRemoval();
    expect(calls).toEqual([["prune_stale_worktree", { path: "/p/app", worktreePath: LINKED.path }]]);
  });

  it("still asks when the removal cannot be previewed, and says so", async () => {
    const { actions } = fakes({
      planWorktreeRemoval: async () => {
        throw "Git failed: no";
      },
    });
    await actions.askRemoval(MAIN.path, LINKED);
    expect(actions.getState().removal).toMatchObject({ worktree: LINKED, preview: { ignoredFiles: [] }, previewError: "Git failed: no" });
  });

  it("hands the branch to the branch deletion for \"Delete branch too…\"", async () => {
    const { actions, calls, log } = fakes();
    await actions.askRemoval(MAIN.path, LINKED);
    actions.deleteBranchToo();
    expect(log).toEqual(["delete branch worktree/topic"]);
    expect(calls.map(([name]) => name)).toEqual(["plan_worktree_removal"]);
    expect(actions.getState().removal).toBeNull();
  });
});

describe("merging back", () => {
  const target = { worktreeBranch: "worktree/topic", source: "main", sourceWorktree: { path: "/p/app", name: "app", branch: "main" } };

  it("plans and merges in the source's worktree, then shows it with the merge selected", async () => {
    const { actions, calls, log } = fakes();
    await actions.mergeBack(target);
    expect(calls).toEqual([
      ["plan_merge", { path: "/p/app", target: "worktree/topic" }],
      ["execute_merge", { path: "/p/app", target: "worktree/topic", sourceName: "worktree/topic", expectedHead: HEAD, expectedTarget: TOPIC, mode: "default" }],
    ]);
    expect(log).toEqual([
      "confirm Merge worktree/topic back into main?",
      "pending true",
      "clear",
      "switch /p/app",
      "invalidate",
      `select ${id("d")}`,
      "message Merged worktree/topic into main.",
      "pending false",
    ]);
  });

  it("says a merge stopped by conflicts has only started", async () => {
    const { actions, log } = fakes({ executeMerge: async () => ({ contractVersion: 1, repository: { ...MAIN, repositoryState: "merge" }, commit: id("d"), output: "" }) });
    await actions.mergeBack(target);
    expect(log).toContain("message Merge started for worktree/topic; resolve conflicts to continue.");
  });

  it("refuses a dirty source before anything is merged", async () => {
    const { actions, calls, log } = fakes({ planMerge: async () => mergePlan({ dirtyPaths: ["README.md"] }) });
    await actions.mergeBack(target);
    expect(calls).toEqual([]);
    expect(log).toContain("error Merge back requires a clean main worktree. Commit, stash, or discard local changes there first.");
    expect(log.at(-1)).toBe("pending false");
  });

  it("does nothing when the user declines", async () => {
    const { actions, calls, log } = fakes({}, false);
    await actions.mergeBack(target);
    expect(calls).toEqual([]);
    expect(log).toEqual(["confirm Merge worktree/topic back into main?"]);
  });
});
