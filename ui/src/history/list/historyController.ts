// The window's history list, wired to the backend and the workspace; it keeps each repository's
// rows while another tab is in front so they come back without a loading state.
import { useSyncExternalStore } from "react";
import { queryCommitHistory, queryCommitSearch } from "../../ipc";
import type { RepositorySnapshot } from "../../repository/types";
import { workspace } from "../../store/workspace";
import { historyFilters } from "../filter/historyFilters";
import { composeHistoryRows } from "../graph/composeRows";
import type { HistoryCommit, StashEntry } from "../types";
import { createHistoryStore, type HistoryListState } from "./historyStore";

interface CachedRows {
  filter: string;
  commits: HistoryCommit[];
  cursor: string | null;
  scrollTop: number;
}

const cachedRows = new Map<string, CachedRows>();
let stashes: readonly StashEntry[] = [];
let dirty = false;
let pinned: readonly string[] = [];

export const headCommitOf = (repository: RepositorySnapshot | null): string | null =>
  repository === null || repository.head.kind === "unborn" ? null : (repository.head.commit ?? null);

export const historyList = createHistoryStore(
  { queryCommitHistory, queryCommitSearch },
  {
    applySnapshot: (snapshot) => workspace.applyRepositorySnapshot(snapshot, true),
    invalidateHistory: () => workspace.invalidate("history"),
    selection: () => workspace.getState().selection,
    select: (transition) => workspace.select(transition),
    headId: () => headCommitOf(workspace.getState().activeRepository),
    rowIds: () => historyRowIds(),
    addContextFilter: (term) => {
      const path = workspace.getState().activeRepository?.path;
      if (path) historyFilters.addContextTerm(path, term);
    },
    message: (text) => workspace.setError(text),
  },
);

/** The rows in the order the graph shows them. */
export function historyRowIds(): string[] {
  const state = historyList.getState();
  return composeHistoryRows({
    commits: state.commits,
    headId: headCommitOf(workspace.getState().activeRepository),
    pinnedBranches: pinned,
    stashes,
    workingTree: dirty ? { changeCount: 1, additions: null, deletions: null } : null,
    optimisticCommit: null,
  }).map((row) => row.id);
}

/** What the pane shows beside the commits, kept so keyboard moves follow the same rows. */
export function setRowContext(next: { stashes: readonly StashEntry[]; dirty: boolean; pinned: readonly string[] }): void {
  stashes = next.stashes;
  dirty = next.dirty;
  pinned = next.pinned;
}

let shownPath: string | null = null;
let scrollTop = 0;

// Offsets reported for a repository the list does not show yet are ignored.
export function rememberScroll(path: string, top: number): void {
  if (path === shownPath) scrollTop = top;
}

/** Loads the history of `path` under `filter`, keeping the rows of the repository left behind. */
export function loadHistoryFor(path: string | null, filter: string, pinnedBranches: readonly string[]): Promise<void> {
  const state = historyList.getState();
  if (shownPath !== null && shownPath !== path && state.path === shownPath) {
    cachedRows.set(shownPath, { filter: state.filter, commits: state.commits, cursor: state.cursor, scrollTop });
  }
  const cached = path === null ? undefined : cachedFor(path, filter);
  if (shownPath !== path) scrollTop = cached?.scrollTop ?? 0;
  const restored = shownPath !== path && cached ? { commits: cached.commits, cursor: cached.cursor } : null;
  shownPath = path;
  return historyList.load({ path, filter, pinnedBranches, restored });
}

function cachedFor(path: string, filter: string): CachedRows | undefined {
  const cached = cachedRows.get(path);
  return cached && cached.filter === filter ? cached : undefined;
}

/** The rows kept for a repository while another one is shown. */
export function keptRows(path: string): { filter: string; commits: readonly HistoryCommit[]; cursor: string | null } | undefined {
  return path === shownPath ? undefined : cachedRows.get(path);
}

/** Rows read for a repository in the background; its scroll offset stays under the same filter. */
export function keepRows(path: string, rows: { filter: string; commits: readonly HistoryCommit[]; cursor: string | null }): void {
  if (path === shownPath) return;
  const before = cachedRows.get(path);
  if (before && before.filter === rows.filter && before.commits === rows.commits && before.cursor === rows.cursor) return;
  const scrollTop = before && before.filter === rows.filter ? before.scrollTop : 0;
  cachedRows.set(path, { filter: rows.filter, commits: rows.commits as HistoryCommit[], cursor: rows.cursor, scrollTop });
}

/** The scroll offset to start a repository's list at. */
export const restoredScrollTop = (path: string, filter: string): number =>
  path === shownPath ? scrollTop : (cachedFor(path, filter)?.scrollTop ?? 0);

/** The rows to show for a repository before its load has started (the kept ones, if any). */
export const peekCachedRows = (path: string, filter: string): HistoryCommit[] | null => cachedFor(path, filter)?.commits ?? null;

export function useHistoryList(): HistoryListState {
  return useSyncExternalStore(historyList.subscribe, historyList.getState, historyList.getState);
}
