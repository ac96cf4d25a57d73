// The history list's state and the pure steps that change it: loads and their pages, the
// selection moves made from the list, and the search results. The store (historyStore.ts) runs
// the backend calls, their generations and the search's quiet period around them.
import type { RepositorySelection, SelectionTransition } from "../../store/selection";
import type { HistoryCommit } from "../types";
import { isStale } from "../../ipc/errors";
import { appendPage, replaceFirstPage } from "./historyPages";
import { currentRowIndex, DRAFT_ROW_ID, isSyntheticRow, keyMoveOf, moveRow, rangeBetween, STASH_ROW_PREFIX } from "./historyRows";
import { clampResult, cycleResult, localSearchMatches, normaliseSearch } from "./historySearch";

export interface HistorySearchState {
  open: boolean;
  text: string;
  includeBody: boolean;
  results: readonly string[];
  index: number;
  /** The results came from the backend for this text. */
  fromBackend: boolean;
}

export interface HistoryListState {
  path: string | null;
  filter: string;
  commits: HistoryCommit[];
  cursor: string | null;
  loading: boolean;
  loadingMore: boolean;
  error: string | null;
  scrollRequest: { id: string; token: number } | null;
  detailsDeferred: boolean;
  search: HistorySearchState;
}

export const INITIAL_SEARCH: HistorySearchState = { open: false, text: "", includeBody: false, results: [], index: -1, fromBackend: false };

export const INITIAL_HISTORY: HistoryListState = {
  path: null,
  filter: "",
  commits: [],
  cursor: null,
  loading: false,
  loadingMore: false,
  error: null,
  scrollRequest: null,
  detailsDeferred: false,
  search: INITIAL_SEARCH,
};

export interface Page {
  commits: HistoryCommit[];
  nextCursor: string | null;
}

/** A load of `path` under `filter` starts; the rows stay when they are this list's already. */
export function loadStarted(
  state: HistoryListState,
  load: { path: string; filter: string; keepRows: boolean; restored: { commits: HistoryCommit[]; cursor: string | null } | null },
): HistoryListState {
  const rows = load.keepRows ? {} : { commits: load.restored?.commits ?? [], cursor: load.restored?.cursor ?? null };
  const next = { ...state, error: null, loadingMore: false, ...rows, path: load.path, filter: load.filter };
  return { ...next, loading: next.commits.length === 0 };
}

/** The first page replaces the rows it covers; an identical one keeps the same array. */
export function firstPageArrived(state: HistoryListState, page: Page): HistoryListState {
  return { ...state, commits: replaceFirstPage(state.commits, page.commits), cursor: page.nextCursor };
}

export function pageAppended(state: HistoryListState, page: Page): HistoryListState {
  return { ...state, commits: appendPage(state.commits, page.commits), cursor: page.nextCursor };
}

/** A failed read: a history rewritten under the cursor (the backend refuses the page as stale)
 * starts over, any other failure shows; `shown` is what the list says of it. */
export function loadFailed(state: HistoryListState, failure: unknown, shown: string): { state: HistoryListState; rewritten: boolean } {
  if (isStale(failure)) return { state: { ...state, error: null, loadingMore: false, cursor: null }, rewritten: true };
  return { state: { ...state, error: shown, loading: false, loadingMore: false }, rewritten: false };
}

/** The commit to focus after a first page: none to change, else HEAD, else the first commit. */
export function focusAfterFirstPage(selection: RepositorySelection, commits: readonly HistoryCommit[], headId: string | null): string | null {
  if (selection.draftSelected || selection.selectedStash !== null) return null;
  const focus = selection.selectedCommitId;
  if (focus !== null && commits.some((commit) => commit.id === focus)) return null;
  if (headId !== null && commits.some((commit) => commit.id === headId)) return headId;
  return commits[0]?.id ?? null;
}

/** The draft row or a stash row. */
export function syntheticSelection(id: string): SelectionTransition {
  return id === DRAFT_ROW_ID ? { kind: "draftSelected" } : { kind: "stashSelected", stash: id.slice(STASH_ROW_PREFIX.length) };
}

/** A press on a commit row: Shift extends from the anchor, the toggle key adds or removes. */
export function rowPressed(rows: readonly string[], selection: RepositorySelection, id: string, modifiers: { shift: boolean; toggle: boolean }): SelectionTransition {
  if (modifiers.shift) {
    const anchor = selection.anchorId ?? selection.selectedCommitId ?? id;
    return { kind: "commitRangeSelected", target: id, anchor, ids: rangeBetween(rows, anchor, id) };
  }
  if (modifiers.toggle) return { kind: "commitSelectionToggled", id };
  return { kind: "commitSelected", id };
}

export type KeyOutcome =
  | { kind: "unused" }
  | { kind: "nothing" }
  | { kind: "select"; transition: SelectionTransition; scrollTo: string; deferDetails: boolean };

/** A key on the list: the move it makes through the rows, with Shift extending the range. */
export function keyPressed(rows: readonly string[], selection: RepositorySelection, key: string, shift: boolean): KeyOutcome {
  const move = keyMoveOf(key);
  if (move === null) return { kind: "unused" };
  if (rows.length === 0) return { kind: "nothing" };
  const id = rows[moveRow(rows, currentRowIndex(rows, selection), move)];
  if (isSyntheticRow(id)) return { kind: "select", transition: syntheticSelection(id), scrollTo: id, deferDetails: false };
  if (shift && (move === "down" || move === "up")) {
    const anchor = selection.anchorId ?? selection.selectedCommitId ?? id;
    return { kind: "select", transition: { kind: "commitRangeSelected", target: id, anchor, ids: rangeBetween(rows, anchor, id) }, scrollTo: id, deferDetails: true };
  }
  return { kind: "select", transition: { kind: "commitSelected", id }, scrollTo: id, deferDetails: true };
}

/** The loaded rows' matches for the search text; a changed text starts at the first result. */
export function searchedLocally(search: HistorySearchState, commits: readonly HistoryCommit[], textChanged: boolean): HistorySearchState {
  const results = localSearchMatches(commits, search.text, search.includeBody);
  const hasText = normaliseSearch(search.text) !== "";
  return { ...search, results, index: clampResult(textChanged ? 0 : search.index, results.length, hasText), fromBackend: false };
}

export function searchAnswered(search: HistorySearchState, matches: readonly string[]): HistorySearchState {
  return { ...search, results: matches, index: clampResult(search.index, matches.length, true), fromBackend: true };
}

export function searchStepped(search: HistorySearchState, delta: 1 | -1): HistorySearchState {
  return { ...search, index: cycleResult(search.index, delta, search.results.length) };
}
