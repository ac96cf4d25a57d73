import { describe, expect, it } from "vitest";
import type { RepositorySnapshot } from "../repository/types";
import { cloneFolderName, initialCloneParent, parentFolder } from "./cloneNames";
import { INITIAL_INVALIDATION, raiseScopes } from "./invalidation";
import { INITIAL_SELECTION, transitionSelection, type RepositorySelection, type SelectionTransition } from "./selection";
import { headStateKey, isEmptyRepository, snapshotKey } from "./snapshotKeys";
import { INITIAL_VIEW, restoreView, takeView, type RepositoryViewSnapshot } from "./viewCache";

const repo = (over: Partial<RepositorySnapshot> = {}): RepositorySnapshot => ({
  name: "demo",
  path: "/w/demo",
  worktreePath: "/w/demo",
  gitDirectory: "/w/demo/.git",
  gitCommonDirectory: "/w/demo/.git",
  head: { kind: "branch", name: "main", commit: "a".repeat(40) },
  branches: 1,
  tags: 0,
  isBare: false,
  repositoryState: "clean",
  remotes: [{ name: "origin", fetchUrl: "https://example.invalid/one.git", pushUrl: null }],
  ...over,
});

describe("snapshot keys", () => {
  it.each([
    [{ kind: "branch", name: "main", commit: "abc" }, "branch:main:abc"],
    [{ kind: "branch", name: "main" }, "branch:main:"],
    [{ kind: "detached", commit: "abc" }, "detached:abc"],
    [{ kind: "unborn", name: "trunk" }, "unborn:trunk"],
  ] as const)("head %o keys as %s", (head, key) => {
    expect(headStateKey(repo({ head: head as RepositorySnapshot["head"] }))).toBe(key);
  });

  it("a remote URL change alters the snapshot key but not the head key", () => {
    const moved = repo({ remotes: [{ name: "origin", fetchUrl: "https://example.invalid/two.git", pushUrl: null }] });
    expect(snapshotKey(moved)).not.toBe(snapshotKey(repo()));
    expect(headStateKey(moved)).toBe(headStateKey(repo()));
  });

  it.each([
    [{ head: { kind: "unborn", name: "main" }, branches: 0, tags: 0 }, true],
    [{ head: { kind: "unborn", name: "main" }, branches: 0, tags: 1 }, false],
    [{ head: { kind: "unborn", name: "main" }, branches: 0, tags: 0, isBare: true }, false],
    [{}, false],
  ] as const)("%o is an empty repository: %s", (over, empty) => {
    expect(isEmptyRepository(repo(over))).toBe(empty);
  });
});

describe("invalidation scopes", () => {
  it.each([
    ["history", { history: 1 }],
    [["review", "review", "stashes"], { review: 1, stashes: 1 }],
    ["all", { history: 1, references: 1, review: 1, stashes: 1, worktrees: 1, workspace: 1 }],
  ] as const)("raising %j", (request, raised) => {
    expect(raiseScopes(INITIAL_INVALIDATION, request)).toEqual({ ...INITIAL_INVALIDATION, ...raised });
  });
});

describe("selection transitions", () => {
  const busy: RepositorySelection = {
    ...INITIAL_SELECTION,
    selectedCommitId: "c2",
    selectedCommitIds: new Set(["c1", "c2"]),
    anchorId: "c1",
    draftSelected: true,
    selectedStash: "stash@{0}",
    comparison: { base: "x" },
    reviewParent: "p",
  };
  const cases: { name: string; from: RepositorySelection; action: SelectionTransition; expect: Partial<RepositorySelection> }[] = [
    {
      name: "commit selected",
      from: busy,
      action: { kind: "commitSelected", id: "c9" },
      expect: { selectedCommitId: "c9", selectedCommitIds: new Set(["c9"]), anchorId: "c9", byHand: true, draftSelected: false, selectedStash: null, comparison: null, reviewParent: null },
    },
    {
      name: "range selected",
      from: busy,
      action: { kind: "commitRangeSelected", target: "c3", anchor: "c1", ids: ["c1", "c2", "c3"] },
      expect: { selectedCommitId: "c3", selectedCommitIds: new Set(["c1", "c2", "c3"]), anchorId: "c1", byHand: true },
    },
    {
      name: "toggle removes a member of a larger set",
      from: busy,
      action: { kind: "commitSelectionToggled", id: "c1" },
      expect: { selectedCommitIds: new Set(["c2"]), selectedCommitId: "c1", anchorId: "c1" },
    },
    {
      name: "toggle keeps the last member",
      from: { ...INITIAL_SELECTION, selectedCommitId: "c1", selectedCommitIds: new Set(["c1"]) },
      action: { kind: "commitSelectionToggled", id: "c1" },
      expect: { selectedCommitIds: new Set(["c1"]), anchorId: "c1" },
    },
    {
      name: "toggle without an anchor anchors at the previous selection",
      from: { ...INITIAL_SELECTION, selectedCommitId: "c1", selectedCommitIds: new Set(["c1"]) },
      action: { kind: "commitSelectionToggled", id: "c5" },
      expect: { selectedCommitIds: new Set(["c1", "c5"]), selectedCommitId: "c5", anchorId: "c1" },
    },
    {
      name: "draft selected",
      from: busy,
      action: { kind: "draftSelected" },
      expect: { draftSelected: true, selectedCommitId: null, selectedCommitIds: new Set(), selectedStash: null, anchorId: null, comparison: null, byHand: false, reviewParent: "p" },
    },
    {
      name: "stash selected",
      from: busy,
      action: { kind: "stashSelected", stash: "stash@{1}" },
      expect: { selectedStash: "stash@{1}", selectedCommitIds: new Set(), selectedCommitId: "c2", anchorId: null, draftSelected: false, reviewParent: null, byHand: false },
    },
    {
      name: "comparison started",
      from: busy,
      action: { kind: "comparisonStarted", review: { base: "y" } },
      expect: { comparison: { base: "y" }, draftSelected: false, selectedStash: null, reviewParent: null, byHand: false, selectedCommitId: "c2" },
    },
    { name: "reset", from: busy, action: { kind: "reset" }, expect: INITIAL_SELECTION },
  ];
  it.each(cases)("$name", ({ from, action, expect: expected }) => {
    expect(transitionSelection(from, action)).toMatchObject(expected);
  });
});

describe("clone names", () => {
  it.each([
    ["https://host.invalid/owner/repo.git/", "repo"],
    ["git@host.invalid:owner/tool.GIT", "tool"],
    ["  https://host.invalid/owner/app?ref=main#top  ", "app"],
    ["/srv/git/local", "local"],
    ["", ""],
    ["   ", ""],
  ])("%j proposes %j", (url, name) => {
    expect(cloneFolderName(url)).toBe(name);
  });

  it.each([
    ["/home/me/code/repo", "/home/me/code"],
    ["/home/me/code/repo///", "/home/me/code"],
    ["C:\\Users\\me\\repo", "C:\\Users\\me"],
    ["/repo", null],
    ["repo", null],
  ])("the parent of %j is %j", (path, parent) => {
    expect(parentFolder(path)).toBe(parent);
  });

  it.each([
    { name: "stored parent first", last: "/stored", active: repo(), recent: [], fallback: "/docs", want: "/stored" },
    { name: "then the active repository's parent", last: "  ", active: repo(), recent: [], fallback: "/docs", want: "/w" },
    { name: "then the recent ones", last: null, active: null, recent: ["/repo", "/x/y/z"], fallback: "/docs", want: "/x/y" },
    { name: "then the default folder", last: null, active: null, recent: [], fallback: "/docs", want: "/docs" },
    { name: "else nothing", last: null, active: null, recent: [], fallback: null, want: "" },
  ])("initial parent: $name", ({ last, active, recent, fallback, want }) => {
    const recents = recent.map((path) => ({ path, name: "r", available: true, repository: null }));
    expect(initialCloneParent(last, active, recents, fallback)).toBe(want);
  });
});

describe("view cache", () => {
  const cached: RepositoryViewSnapshot = {
    ...INITIAL_VIEW,
    changedFileView: "list",
    fileBrowserOpen: true,
    historyFilter: "main",
    historyCommits: [{ id: "c1" }],
    historyCursor: "next",
    selection: { ...INITIAL_SELECTION, selectedCommitId: "c1", selectedCommitIds: new Set(["c1"]), reviewFile: "a.txt" },
    reviewDiffOpen: true,
    commitDetails: { id: "c1" },
    commitDetailsError: "old",
    referenceQuery: { filter: "main", result: { branches: [] } },
    filePatch: { commit: "c1", file: "a.txt", whitespace: "show", contextLines: 3, patch: "diff" },
    stashes: [{ reference: "stash@{0}" }],
  };
  const same = { filter: "main", whitespace: "show" as const, contextLines: 3 };

  it("brings everything back under the same filter", () => {
    const view = restoreView(cached, same);
    expect(view.historyCommits).toHaveLength(1);
    expect(view.selection.selectedCommitId).toBe("c1");
    expect(view.filePatch?.patch).toBe("diff");
    expect(view.referenceQuery).not.toBeNull();
    expect(view.commitDetailsError).toBeNull();
  });

  it("a changed filter empties the history but keeps the file view and stashes", () => {
    const view = restoreView(cached, { ...same, filter: "dev" });
    expect(view).toMatchObject({ historyCommits: [], historyCursor: null, reviewDiffOpen: false, changedFileView: "list", fileBrowserOpen: true, filePatch: null, referenceQuery: null });
    expect(view.selection.selectedCommitId).toBeNull();
    expect(view.stashes).toHaveLength(1);
  });

  it.each([
    ["whitespace", { ...same, whitespace: "ignoreAll" as const }],
    ["context lines", { ...same, contextLines: 10 }],
  ])("a changed %s drops the patch only", (_, current) => {
    const view = restoreView(cached, current);
    expect(view.filePatch).toBeNull();
    expect(view.historyCommits).toHaveLength(1);
  });

  it("drops a patch loaded for another commit and starts fresh without a snapshot", () => {
    const other = { ...cached, filePatch: { ...cached.filePatch!, commit: "c0" } };
    expect(restoreView(other, same).filePatch).toBeNull();
    expect(restoreView(undefined, same)).toMatchObject({ historyCommits: [], changedFileView: "tree", historyFilter: "main" });
  });

  it("takes the reference query only when it was made with the current filter", () => {
    expect(takeView(cached, "main").referenceQuery).not.toBeNull();
    expect(takeView(cached, "dev")).toMatchObject({ referenceQuery: null, historyFilter: "dev" });
  });
});
