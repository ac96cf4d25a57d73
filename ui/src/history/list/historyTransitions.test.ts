import { describe, expect, it } from "vitest";
import { INITIAL_SELECTION, type RepositorySelection } from "../../store/selection";
import { commit as fixtureCommit } from "../graph/graphFixtures.testSupport";
import type { HistoryCommit } from "../types";
import { backendFailure } from "../../ipc/backendFailure.testSupport";
import { DRAFT_ROW_ID, STASH_ROW_PREFIX } from "./historyRows";
import {
  firstPageArrived,
  focusAfterFirstPage,
  INITIAL_HISTORY,
  INITIAL_SEARCH,
  keyPressed,
  loadFailed,
  loadStarted,
  pageAppended,
  rowPressed,
  searchAnswered,
  searchedLocally,
  searchStepped,
  type HistoryListState,
} from "./historyTransitions";

const commit = (id: string, subject?: string): HistoryCommit => fixtureCommit({ id, subject });
const [c1, c2, c3] = ["aaaa111", "bbbb222", "cccc333"].map((id) => commit(id));
const listed: HistoryListState = { ...INITIAL_HISTORY, path: "/r", commits: [c1, c2], cursor: "next", error: "old", loadingMore: true };
const selecting = (over: Partial<RepositorySelection>): RepositorySelection => ({ ...INITIAL_SELECTION, ...over });

describe("loading pages", () => {
  it.each([
    ["kept rows stay and nothing shows as loading", { keepRows: true, restored: null }, { commits: [c1, c2], cursor: "next", loading: false }],
    ["rows kept for the repository come back", { keepRows: false, restored: { commits: [c3], cursor: "c" } }, { commits: [c3], cursor: "c", loading: false }],
    ["without rows the list shows as loading", { keepRows: false, restored: null }, { commits: [], cursor: null, loading: true }],
  ])("%s", (_name, load, expected) => {
    expect(loadStarted(listed, { path: "/r", filter: "author:ada", ...load })).toMatchObject({ ...expected, path: "/r", filter: "author:ada", error: null, loadingMore: false });
  });

  it("an identical first page keeps the same rows; a later page adds only new commits", () => {
    const same = firstPageArrived(listed, { commits: [commit(c1.id), commit(c2.id)], nextCursor: "again" });
    expect(same.commits).toBe(listed.commits);
    expect(same.cursor).toBe("again");
    expect(pageAppended(listed, { commits: [commit(c2.id), c3], nextCursor: null }).commits.map((c) => c.id)).toEqual([c1.id, c2.id, c3.id]);
  });

  const REWRITTEN = "Git failed: commit history changed; reload from the first page";
  it.each([
    ["a rewritten history starts over without an error", backendFailure(REWRITTEN, "stale"), true, { error: null, cursor: null, loadingMore: false }],
    ["any other failure shows", "Git failed: bad object", false, { error: "Git failed: bad object", loading: false, loadingMore: false, cursor: "next" }],
    ["another refusal shows, whatever its words", backendFailure(REWRITTEN, "refused"), false, { error: REWRITTEN, loading: false, loadingMore: false, cursor: "next" }],
  ])("%s", (_name, failure, rewritten, expected) => {
    const outcome = loadFailed({ ...listed, loading: true }, failure, failure instanceof Error ? failure.message : String(failure));
    expect(outcome.rewritten).toBe(rewritten);
    expect(outcome.state).toMatchObject(expected);
  });

  it.each([
    ["a loaded focus stays", selecting({ selectedCommitId: c2.id }), c1.id, null],
    ["a lost focus goes to HEAD", selecting({ selectedCommitId: "gone" }), c2.id, c2.id],
    ["HEAD outside the page gives the first commit", selecting({}), "elsewhere", c1.id],
    ["no HEAD gives the first commit", selecting({}), null, c1.id],
    ["the draft row keeps its focus", selecting({ draftSelected: true }), c2.id, null],
    ["a stash keeps its focus", selecting({ selectedStash: "s" }), c2.id, null],
  ])("after a first page: %s", (_name, selection, head, focus) => {
    expect(focusAfterFirstPage(selection, [c1, c2], head)).toBe(focus);
  });
});

describe("selection moves", () => {
  const rows = [DRAFT_ROW_ID, `${STASH_ROW_PREFIX}s1`, c1.id, c2.id, c3.id];

  it.each([
    ["a plain press", { shift: false, toggle: false }, selecting({}), { kind: "commitSelected", id: c2.id }],
    ["the toggle key", { shift: false, toggle: true }, selecting({ selectedCommitId: c1.id }), { kind: "commitSelectionToggled", id: c2.id }],
    ["Shift from the anchor", { shift: true, toggle: false }, selecting({ anchorId: c3.id }), { kind: "commitRangeSelected", target: c2.id, anchor: c3.id, ids: [c2.id, c3.id] }],
    ["Shift without an anchor starts at the selected commit", { shift: true, toggle: false }, selecting({ selectedCommitId: c1.id }), { kind: "commitRangeSelected", target: c2.id, anchor: c1.id, ids: [c1.id, c2.id] }],
  ])("%s", (_name, modifiers, selection, transition) => {
    expect(rowPressed(rows, selection, c2.id, modifiers)).toEqual(transition);
  });

  it.each([
    ["a key that is no move", "x", false, selecting({}), { kind: "unused" }],
    ["down from a commit", "ArrowDown", false, selecting({ selectedCommitId: c1.id }), { kind: "select", transition: { kind: "commitSelected", id: c2.id }, scrollTo: c2.id, deferDetails: true }],
    ["j at the end stays", "j", false, selecting({ selectedCommitId: c3.id }), { kind: "select", transition: { kind: "commitSelected", id: c3.id }, scrollTo: c3.id, deferDetails: true }],
    ["up from the first commit reaches the stash", "ArrowUp", false, selecting({ selectedCommitId: c1.id }), { kind: "select", transition: { kind: "stashSelected", stash: "s1" }, scrollTo: `${STASH_ROW_PREFIX}s1`, deferDetails: false }],
    ["Home reaches the draft row", "Home", false, selecting({ selectedCommitId: c3.id }), { kind: "select", transition: { kind: "draftSelected" }, scrollTo: DRAFT_ROW_ID, deferDetails: false }],
    [
      "Shift+down extends from the anchor",
      "ArrowDown",
      true,
      selecting({ selectedCommitId: c2.id, anchorId: c1.id }),
      { kind: "select", transition: { kind: "commitRangeSelected", target: c3.id, anchor: c1.id, ids: [c1.id, c2.id, c3.id] }, scrollTo: c3.id, deferDetails: true },
    ],
    ["Shift+End only moves", "End", true, selecting({ selectedCommitId: c1.id }), { kind: "select", transition: { kind: "commitSelected", id: c3.id }, scrollTo: c3.id, deferDetails: true }],
  ])("%s", (_name, key, shift, selection, outcome) => {
    expect(keyPressed(rows, selection, key, shift)).toEqual(outcome);
  });

  it("a move over an empty list is used and selects nothing", () => {
    expect(keyPressed([], selecting({}), "ArrowDown", false)).toEqual({ kind: "nothing" });
  });
});

describe("search results", () => {
  const commits = [commit(c1.id, "Fix the parser"), commit(c2.id, "Add a parser test"), commit(c3.id, "Docs")];
  const open = { ...INITIAL_SEARCH, open: true };

  it.each([
    ["a changed text starts at the first match", { text: "parser", index: 1 }, true, { results: [c1.id, c2.id], index: 0 }],
    ["the same text keeps its place", { text: "parser", index: 1 }, false, { results: [c1.id, c2.id], index: 1 }],
    ["a place past the end is clamped", { text: "docs", index: 4 }, false, { results: [c3.id], index: 0 }],
    ["no match has no place", { text: "nothing", index: 0 }, true, { results: [], index: -1 }],
    ["blank text has no place", { text: "  ", index: 0 }, true, { results: [], index: -1 }],
  ])("%s", (_name, search, textChanged, expected) => {
    expect(searchedLocally({ ...open, ...search, fromBackend: true }, commits, textChanged)).toMatchObject({ ...expected, fromBackend: false });
  });

  it("the backend's matches replace the local ones and keep the place within them", () => {
    expect(searchAnswered({ ...open, text: "x", results: [c1.id], index: 3 }, [c2.id, c3.id])).toMatchObject({ results: [c2.id, c3.id], index: 1, fromBackend: true });
  });

  it.each([
    [-1, 1, 0],
    [-1, -1, 2],
    [2, 1, 0],
    [0, -1, 2],
  ] as const)("from %i a step of %i lands on %i", (index, delta, landed) => {
    expect(searchStepped({ ...open, results: [c1.id, c2.id, c3.id], index }, delta).index).toBe(landed);
  });
});
