import { describe, expect, it } from "vitest";
import type { RepositorySnapshot, WorkingTreeStatusEntry } from "../repository/types";
import { repositorySnapshot } from "../repository/snapshotFixture.testSupport";
import { transitionSelection } from "./selection";
import { INITIAL_VIEW } from "./viewCache";
import {
  actionRepositoryApplied,
  backgroundTabReplaced,
  bootstrapArrived,
  currentView,
  feedbackTimerAfter,
  initialModel,
  patched,
  repositoryOpened,
  shownListsRecorded,
  snapshotApplied,
  tabActivated,
  tabClosed,
  tabsReordered,
  workingTreeRecorded,
  type CommandState,
  type WorkspaceModel,
} from "./workspaceTransitions";
import { statusEntry } from "../repository/statusEntryFixture.testSupport";

const repo = repositorySnapshot;
const clock = { now: 1000, filter: "" };
const A = repo("/w/a");
const B = repo("/w/b");
const C = repo("/w/c");

// Tabs opened in order, the last one active, with a commit selected in each.
function opened(...repositories: RepositorySnapshot[]): WorkspaceModel {
  let model = patched(initialModel({}, []), { loading: false });
  for (const repository of repositories) {
    model = repositoryOpened(model, { contractVersion: 1, currentRepository: repository, recentRepositories: [] }, clock);
    model = patched(model, { selection: transitionSelection(model.state.selection, { kind: "commitSelected", id: `head-of-${repository.name}` }) });
  }
  return model;
}
const summary = (model: WorkspaceModel) => ({
  tabs: model.state.tabs.map((tab) => tab.name),
  active: model.state.activeRepository?.name ?? null,
  selected: model.state.selection.selectedCommitId,
  shownView: model.views.activePath,
});

describe("opening and switching tabs", () => {
  it("an opened repository becomes the active tab and the view left behind is kept", () => {
    const model = opened(A, B);
    expect(summary(model)).toEqual({ tabs: ["a", "b"], active: "b", selected: "head-of-b", shownView: "/w/b" });
    expect(model.views.entries.get("/w/a")).toMatchObject({ takenAt: 1000, view: { selection: { selectedCommitId: "head-of-a" } } });
  });

  it("opening a repository again replaces its tab in place", () => {
    const renamed = repo("/w/a", { branches: 5 });
    const model = repositoryOpened(opened(A, B), { contractVersion: 1, currentRepository: renamed, recentRepositories: [] }, clock);
    expect(summary(model)).toMatchObject({ tabs: ["a", "b"], active: "a", selected: "head-of-a" });
    expect(model.state.tabs[0]).toBe(renamed);
  });

  it.each([
    ["another tab brings back its kept view", "/w/a", { active: "a", selected: "head-of-a", shownView: "/w/a" }],
    ["the active tab changes nothing", "/w/b", null],
    ["a path without a tab changes nothing", "/w/z", null],
  ])("%s", (_name, path, expected) => {
    const next = tabActivated(opened(A, B), path, clock);
    if (expected === null) expect(next).toBeNull();
    else expect(summary(next!)).toMatchObject(expected);
  });

  it("the bootstrap shows the session's tabs and the current repository's view", () => {
    const model = bootstrapArrived(initialModel({}, []), { contractVersion: 1, currentRepository: B, openRepositories: [A, B], recentRepositories: [], launchFailure: null }, clock);
    expect(summary(model)).toEqual({ tabs: ["a", "b"], active: "b", selected: null, shownView: "/w/b" });
    const empty = bootstrapArrived(initialModel({}, []), { contractVersion: 1, currentRepository: null, openRepositories: [], recentRepositories: [], launchFailure: null }, clock);
    expect(summary(empty)).toEqual({ tabs: [], active: null, selected: null, shownView: null });
    expect(empty.state).toMatchObject({ openFailure: null, repositoryError: null, initialisationPrompt: null });
  });

  it.each([
    [
      "a folder that is no repository asks to initialise it",
      "path is not a Git repository: /w/plain",
      { openFailure: "path is not a Git repository: /w/plain", repositoryError: null, initialisationPrompt: { kind: "initialize", path: "/w/plain" } },
    ],
    [
      "a missing path shows its message",
      "repository path does not exist: /w/plain",
      { openFailure: "repository path does not exist: /w/plain", repositoryError: "repository path does not exist: /w/plain", initialisationPrompt: null },
    ],
  ])("the bootstrap of a command-line path that did not open: %s", (_name, message, expected) => {
    const launchFailure = { path: "/w/plain", message };
    const model = bootstrapArrived(initialModel({}, []), { contractVersion: 1, currentRepository: B, openRepositories: [B], recentRepositories: [], launchFailure }, clock);
    expect(model.state).toMatchObject(expected);
    // The session's tabs come back all the same.
    expect(summary(model)).toMatchObject({ tabs: ["b"], active: "b" });
  });
});

describe("closing tabs", () => {
  it.each([
    ["the active middle tab hands over to the next one, with its kept view", ["/w/b", "/w/b"], { tabs: ["a", "c"], active: "c", selected: "head-of-c", shownView: "/w/c" }],
    ["the active last tab hands over to the one before", ["/w/c", "/w/c"], { tabs: ["a", "b"], active: "b", selected: "head-of-b", shownView: "/w/b" }],
    ["an inactive tab leaves the active one shown", ["/w/b", "/w/a"], { tabs: ["b", "c"], active: "b", selected: "head-of-b", shownView: "/w/b" }],
  ])("%s", (_name, [activePath, closing], expected) => {
    const model = tabActivated(opened(A, B, C), activePath, clock) ?? opened(A, B, C);
    expect(summary(tabClosed(model, closing, clock)!)).toEqual(expected);
  });

  it("the last tab leaves nothing shown and nothing selected", () => {
    const model = tabClosed(opened(A), "/w/a", clock)!;
    expect(summary(model)).toEqual({ tabs: [], active: null, selected: null, shownView: null });
    expect(model.state.view).toBe(INITIAL_VIEW);
  });

  it("a locked tab does not close, and a closed tab loses its dirty mark", () => {
    const dirty = patched(opened(A, B), { dirtyPaths: new Set(["/w/a"]), lockedTabs: ["/w/b"] });
    expect(tabClosed(dirty, "/w/b", clock)).toBeNull();
    expect([...tabClosed(dirty, "/w/a", clock)!.state.dirtyPaths]).toEqual([]);
  });

  it("reordering to the same order changes nothing", () => {
    expect(tabsReordered(opened(A, B), "/w/a", "/w/a")).toBeNull();
    expect(summary(tabsReordered(opened(A, B), "/w/b", "/w/a")!).tabs).toEqual(["b", "a"]);
  });
});

describe("snapshots brought back by reads and actions", () => {
  it.each([
    ["another repository's snapshot", repo("/w/a", { branches: 9 }), null],
    ["an unchanged snapshot", repo("/w/b"), null],
    ["a new remote", repo("/w/b", { remotes: [{ name: "origin", fetchUrl: "u", pushUrl: null }] }), false],
    ["a moved head", repo("/w/b", { head: { kind: "branch", name: "main", commit: "b".repeat(40) } }), true],
    ["another branch checked out", repo("/w/b", { head: { kind: "branch", name: "topic", commit: "1".repeat(40) } }), true],
  ])("%s", (_name, snapshot, headChanged) => {
    const applied = snapshotApplied(opened(A, B), snapshot);
    if (headChanged === null) return expect(applied).toBeNull();
    expect(applied?.headChanged).toBe(headChanged);
    expect(applied?.model.state.activeRepository).toBe(snapshot);
    expect(applied?.model.state.tabs[1]).toBe(snapshot);
  });

  it("an action's repository replaces its tab and is shown only when it is the active one", () => {
    const other = repo("/w/a", { tags: 3 });
    const model = actionRepositoryApplied(opened(A, B), other);
    expect(model.state.tabs[0]).toBe(other);
    expect(model.state.activeRepository?.path).toBe("/w/b");
    const active = repo("/w/b", { tags: 3 });
    expect(actionRepositoryApplied(opened(A, B), active).state.activeRepository).toBe(active);
  });
});

describe("working-tree status of the tabs", () => {
  const entry = (path: string, ignored = false): WorkingTreeStatusEntry => statusEntry(path, { unstaged: !ignored, ignored });
  it.each([
    ["a change marks the tab dirty", [], "/w/a", [entry("x")], ["/w/a"]],
    ["only ignored files leave it clean", [], "/w/a", [entry("x", true)], []],
    ["a clean status takes the mark away", ["/w/a"], "/w/a", [], []],
    ["a path without a tab is not marked", [], "/w/z", [entry("x")], []],
  ])("%s", (_name, before, path, entries, after) => {
    const model = workingTreeRecorded(patched(opened(A, B), { dirtyPaths: new Set(before) }), path, entries);
    expect([...model.state.dirtyPaths]).toEqual(after);
  });

  it("the shown repository's view keeps the entries, another tab's does not", () => {
    const entries = [entry("x")];
    expect(workingTreeRecorded(opened(A, B), "/w/b", entries).state.view.workingTree).toEqual({ path: "/w/b", entries, error: null });
    expect(workingTreeRecorded(opened(A, B), "/w/a", entries).state.view.workingTree.entries).toEqual([]);
  });
});

describe("the feedback timer", () => {
  const command = (error: string | null, message: string | null): CommandState => ({ pending: false, error, errorDetails: null, errorWaysOut: [], message, syncOperation: null });
  it.each([
    [{ pending: true }, command("failed", null), "keep"],
    [{ error: "failed" }, command("failed", null), "restart"],
    [{ message: "Cloned a." }, command(null, "Cloned a."), "restart"],
    [{ error: null }, command(null, "still here"), "restart"],
    [{ error: null, message: null }, command(null, null), "stop"],
  ] as const)("after %o with %o: %s", (patch, after, timer) => {
    expect(feedbackTimerAfter(patch, after)).toBe(timer);
  });
});

describe("a background tab read again", () => {
  const moved = repo("/w/a", { head: { kind: "branch", name: "main", commit: "2".repeat(40) } });
  it.each<[string, RepositorySnapshot, boolean]>([
    ["a new head replaces the tab", moved, true],
    ["a changed branch count replaces the tab", repo("/w/a", { branches: 3 }), true],
    ["an unchanged snapshot leaves it", repo("/w/a"), false],
    ["the shown tab is not touched", repo("/w/b", { branches: 3 }), false],
    ["a closed tab stays closed", repo("/w/z"), false],
  ])("%s", (_, snapshot, replaced) => {
    const next = backgroundTabReplaced(opened(A, B), snapshot);
    if (!replaced) expect(next).toBeNull();
    else expect(next!.state.tabs.map((tab) => tab.path === snapshot.path ? tab : null)).toContain(snapshot);
  });
});

describe("the shown view's reference and stash answers", () => {
  const references = { filter: "", result: { references: ["main"] } };
  it("are kept with the view when its tab is left, and come back with it", () => {
    let model = shownListsRecorded(opened(A, B), "/w/b", { referenceQuery: references, stashes: [{ commit: "s1" }] });
    expect(currentView(model, "/w/b")).toMatchObject({ referenceQuery: references, stashes: [{ commit: "s1" }] });
    model = tabActivated(model, "/w/a", clock)!;
    expect(model.views.entries.get("/w/b")!.view).toMatchObject({ referenceQuery: references, stashes: [{ commit: "s1" }] });
    expect(currentView(model, "/w/a")!.stashes).toEqual([]);
    model = tabActivated(model, "/w/b", clock)!;
    expect(model.state.view).toMatchObject({ referenceQuery: references, stashes: [{ commit: "s1" }] });
  });

  it("are not recorded for a tab that is not shown, and change nothing drawn", () => {
    const model = opened(A, B);
    expect(shownListsRecorded(model, "/w/a", { stashes: [{ commit: "late" }] })).toBe(model);
    expect(shownListsRecorded(model, "/w/b", { stashes: [] }).state).toBe(model.state);
  });
});
