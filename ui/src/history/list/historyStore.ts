// The history list: pages, cursor, loading, search and the selection moves made from it. The
// state changes are pure (historyTransitions.ts); this store runs the backend calls around them.
// Every load runs under a generation; a reply for an older one is dropped.
import type { RepositorySnapshot } from "../../repository/types";
import type { RepositorySelection, SelectionTransition } from "../../store/selection";
import type { CommitHistoryPage, CommitSearchResult, HistoryCommit } from "../types";
import { findLoaded, HISTORY_PAGE_LIMIT, historyLoadKey } from "./historyPages";
import { checkComparison, isSyntheticRow, STASH_ROW_PREFIX } from "./historyRows";
import { hashPrefixOf, localSearchMatches, normaliseSearch, searchFilterQuery } from "./historySearch";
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
  syntheticSelection,
  type HistoryListState,
  type HistorySearchState,
} from "./historyTransitions";

export type { HistoryListState, HistorySearchState } from "./historyTransitions";
export { INITIAL_HISTORY } from "./historyTransitions";

export const SEARCH_DEBOUNCE_MS = 150;

export interface HistoryQueryArgs {
  path: string;
  query: string;
  cursor: string | null;
  limit: number;
  generation: number;
  pinnedBranches: string[];
}
export interface SearchQueryArgs {
  path: string;
  query: string;
  searchQuery: string;
  includeBody: boolean;
  generation: number;
  pinnedBranches: string[];
}

export interface HistoryBackend {
  history(args: HistoryQueryArgs): Promise<CommitHistoryPage>;
  search(args: SearchQueryArgs): Promise<CommitSearchResult>;
}

/** What the list needs from the workspace around it. */
export interface HistoryHost {
  applySnapshot(snapshot: RepositorySnapshot): void;
  invalidateHistory(): void;
  selection(): RepositorySelection;
  select(transition: SelectionTransition): void;
  headId(): string | null;
  /** The rows in display order (draft, stash and commit ids), as the graph lays them out. */
  rowIds(): readonly string[];
  addContextFilter(term: string): void;
  message(text: string): void;
}

export interface LoadRequest {
  path: string | null;
  filter: string;
  pinnedBranches: readonly string[];
  /** Rows restored from the repository's cached view under the same filter. */
  restored?: { commits: HistoryCommit[]; cursor: string | null } | null;
}

export interface HistoryStoreOptions {
  setTimer?: (callback: () => void, ms: number) => unknown;
  clearTimer?: (handle: unknown) => void;
}

const messageOf = (error: unknown): string => (error instanceof Error ? error.message : typeof error === "string" ? error : String(error));

export type HistoryStore = ReturnType<typeof createHistoryStore>;

export function createHistoryStore(backend: HistoryBackend, host: HistoryHost, options: HistoryStoreOptions = {}) {
  const setTimer = options.setTimer ?? ((callback, ms) => setTimeout(callback, ms));
  const clearTimer = options.clearTimer ?? ((handle) => clearTimeout(handle as ReturnType<typeof setTimeout>));
  let state: HistoryListState = INITIAL_HISTORY;
  let generation = 0;
  let loadKey = "";
  let pinned: string[] = [];
  let pendingCheckout: string | null = null;
  let scrollToken = 0;
  let searchGeneration = 0;
  let searchTimer: unknown = null;
  const listeners = new Set<() => void>();

  function replace(next: HistoryListState): void {
    state = next;
    for (const listener of listeners) listener();
  }
  const set = (patch: Partial<HistoryListState>) => replace({ ...state, ...patch });
  function setSearch(patch: Partial<HistorySearchState>): void {
    set({ search: { ...state.search, ...patch } });
  }

  function requestScroll(id: string): void {
    scrollToken += 1;
    set({ scrollRequest: { id, token: scrollToken } });
  }

  function selectCommit(id: string, scroll: boolean, deferDetails: boolean): void {
    set({ detailsDeferred: deferDetails });
    host.select({ kind: "commitSelected", id });
    if (scroll) requestScroll(id);
  }

  function selectSynthetic(id: string, scroll: boolean): void {
    set({ detailsDeferred: false });
    host.select(syntheticSelection(id));
    if (scroll) requestScroll(id);
  }

  function settleFocus(commits: readonly HistoryCommit[]): void {
    const target = focusAfterFirstPage(host.selection(), commits, host.headId());
    if (target !== null) host.select({ kind: "commitSelected", id: target });
  }

  function failed(forGeneration: number, error: unknown): void {
    if (forGeneration !== generation) return;
    const outcome = loadFailed(state, messageOf(error));
    if (outcome.rewritten) generation += 1;
    replace(outcome.state);
    if (outcome.rewritten) host.invalidateHistory();
  }

  // Fetches pages after the loaded ones until `id` is loaded or the history ends.
  async function walkTo(id: string, forGeneration: number): Promise<"found" | "missing" | "stale"> {
    while (!findLoaded(state.commits, id)) {
      if (state.cursor === null) return "missing";
      const page = await backend.history({
        path: state.path ?? "",
        query: state.filter,
        cursor: state.cursor,
        limit: HISTORY_PAGE_LIMIT,
        generation: forGeneration,
        pinnedBranches: pinned,
      });
      if (forGeneration !== generation || page.generation !== forGeneration) return "stale";
      host.applySnapshot(page.repository);
      replace(pageAppended(state, page));
    }
    return "found";
  }

  const store = {
    getState: () => state,
    subscribe(listener: () => void): () => void {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },

    /** Selects this commit once a load has brought it in (after a checkout). */
    setPendingCheckout(id: string | null): void {
      pendingCheckout = id;
    },

    async load(request: LoadRequest): Promise<void> {
      generation += 1;
      const current = generation;
      set({ error: null, loadingMore: false });
      if (request.path === null) {
        loadKey = "";
        set({ ...INITIAL_HISTORY, search: state.search });
        host.select({ kind: "reset" });
        return;
      }
      const key = historyLoadKey(request.path, request.filter);
      const keepRows = pendingCheckout === null && key === loadKey && state.commits.length > 0;
      loadKey = key;
      pinned = [...request.pinnedBranches];
      replace(loadStarted(state, { path: request.path, filter: request.filter, keepRows, restored: request.restored ?? null }));
      try {
        const page = await backend.history({
          path: request.path,
          query: request.filter,
          cursor: null,
          limit: HISTORY_PAGE_LIMIT,
          generation: current,
          pinnedBranches: pinned,
        });
        if (current !== generation || page.generation !== current) return;
        host.applySnapshot(page.repository);
        replace({ ...firstPageArrived(state, page), loading: false });
        const wanted = pendingCheckout;
        if (wanted === null) {
          settleFocus(state.commits);
          return;
        }
        if (!findLoaded(state.commits, wanted)) {
          set({ loadingMore: true });
          const outcome = await walkTo(wanted, current);
          if (outcome === "stale") return;
          set({ loadingMore: false });
        }
        pendingCheckout = null;
        const found = findLoaded(state.commits, wanted);
        if (found) selectCommit(found.id, true, false);
        else settleFocus(state.commits);
      } catch (error) {
        failed(current, error);
      } finally {
        if (current === generation && state.loading) set({ loading: false });
      }
    },

    async loadMore(): Promise<void> {
      if (state.path === null || state.cursor === null || state.loading || state.loadingMore) return;
      const current = generation;
      set({ loadingMore: true });
      try {
        const page = await backend.history({
          path: state.path,
          query: state.filter,
          cursor: state.cursor,
          limit: HISTORY_PAGE_LIMIT,
          generation: current,
          pinnedBranches: pinned,
        });
        if (current !== generation || page.generation !== current) return;
        host.applySnapshot(page.repository);
        replace({ ...pageAppended(state, page), loadingMore: false });
      } catch (error) {
        failed(current, error);
      }
    },

    /** Reloads from the first page and walks until `id` is loaded; ends "stale" when the view moved on. */
    async loadUpTo(id: string): Promise<"found" | "missing" | "stale"> {
      if (state.path === null) return "missing";
      const current = generation;
      const path = state.path;
      set({ loadingMore: true });
      try {
        const page = await backend.history({
          path,
          query: state.filter,
          cursor: null,
          limit: HISTORY_PAGE_LIMIT,
          generation: current,
          pinnedBranches: pinned,
        });
        if (current !== generation || page.generation !== current || state.path !== path) return "stale";
        host.applySnapshot(page.repository);
        replace(firstPageArrived(state, page));
        const outcome = await walkTo(id, current);
        if (outcome !== "stale") set({ loadingMore: false });
        return outcome;
      } catch (error) {
        failed(current, error);
        return "stale";
      }
    },

    /** Scrolls to a commit, loading pages as needed, and selects it. */
    async jumpTo(idOrPrefix: string): Promise<boolean> {
      const loaded = findLoaded(state.commits, idOrPrefix);
      if (loaded) {
        selectCommit(loaded.id, true, false);
        return true;
      }
      const outcome = await store.loadUpTo(idOrPrefix);
      const found = outcome === "found" ? findLoaded(state.commits, idOrPrefix) : undefined;
      if (found) selectCommit(found.id, true, false);
      return found !== undefined;
    },

    /** Selects a stash and scrolls to its row, loading history up to its base when needed. */
    async goToStash(stash: { commit: string; baseCommit: string | null }): Promise<void> {
      const rowId = STASH_ROW_PREFIX + stash.commit;
      selectSynthetic(rowId, false);
      if (!host.rowIds().includes(rowId) && stash.baseCommit !== null) {
        const outcome = await store.loadUpTo(stash.baseCommit);
        if (outcome !== "found") return;
      }
      requestScroll(rowId);
    },
    /** A reflog entry selects its commit (no scrolling: it may not be in the list). */
    goToReflogCommit(id: string): void {
      set({ detailsDeferred: false });
      host.select({ kind: "commitSelected", id });
    },

    /** A pointer selection; clicks do not scroll unless asked (the graph area does). */
    selectRow(id: string, modifiers: { shift: boolean; toggle: boolean }, scroll = false): void {
      if (isSyntheticRow(id)) {
        selectSynthetic(id, scroll);
        return;
      }
      const transition = rowPressed(host.rowIds(), host.selection(), id, modifiers);
      if (transition.kind === "commitSelected") selectCommit(id, scroll, false);
      else {
        set({ detailsDeferred: false });
        host.select(transition);
      }
      if (scroll) requestScroll(id);
    },

    /** Keyboard on the list; true when the key was used. */
    handleKey(key: string, shift: boolean): boolean {
      if (key === "Escape" && state.search.open) {
        store.closeSearch();
        return true;
      }
      const outcome = keyPressed(host.rowIds(), host.selection(), key, shift);
      if (outcome.kind === "unused") return false;
      if (outcome.kind === "select") {
        set({ detailsDeferred: outcome.deferDetails });
        host.select(outcome.transition);
        requestScroll(outcome.scrollTo);
      }
      return true;
    },

    compareWith(target: string): void {
      const check = checkComparison(host.selection().selectedCommitId, target);
      if (!check.ok) {
        host.message(check.message);
        return;
      }
      host.select({ kind: "comparisonStarted", review: { base: check.base, target: check.target } });
    },
    closeComparison(): void {
      host.select({ kind: "reviewContextCleared" });
    },

    openSearch: () => setSearch({ open: true }),
    closeSearch(): void {
      if (searchTimer !== null) clearTimer(searchTimer);
      searchTimer = null;
      searchGeneration += 1;
      set({ search: INITIAL_SEARCH });
    },
    setSearchText(text: string): void {
      const changed = normaliseSearch(text) !== normaliseSearch(state.search.text);
      setSearch({ text });
      store.refreshSearch(changed);
    },
    setIncludeBody(includeBody: boolean): void {
      setSearch({ includeBody });
      store.refreshSearch(false);
    },
    /** Local results now; the backend's after a quiet period. */
    refreshSearch(textChanged: boolean): void {
      const { text, includeBody } = state.search;
      set({ search: searchedLocally(state.search, state.commits, textChanged) });
      const hasText = normaliseSearch(text) !== "";
      if (searchTimer !== null) clearTimer(searchTimer);
      searchTimer = null;
      searchGeneration += 1;
      if (!hasText || state.path === null) return;
      const current = searchGeneration;
      const path = state.path;
      const filter = state.filter;
      searchTimer = setTimer(() => {
        searchTimer = null;
        backend
          .search({
            path,
            query: searchFilterQuery(text, filter),
            searchQuery: text.trim(),
            includeBody,
            generation: current,
            pinnedBranches: pinned,
          })
          .then(
            (result) => {
              if (current !== searchGeneration || result.generation !== current) return;
              host.applySnapshot(result.repository);
              if (state.path !== path || state.filter !== filter || state.search.text !== text || state.search.includeBody !== includeBody) return;
              set({ search: searchAnswered(state.search, result.matches) });
            },
            (error) => {
              if (current !== searchGeneration) return;
              setSearch({ results: localSearchMatches(state.commits, text, includeBody), fromBackend: false });
              host.message(messageOf(error));
            },
          );
      }, SEARCH_DEBOUNCE_MS);
    },
    async step(delta: 1 | -1): Promise<void> {
      set({ search: searchStepped(state.search, delta) });
      const index = state.search.index;
      if (index >= 0) await store.revealResult(state.search.results[index]);
    },
    async revealResult(id: string): Promise<void> {
      const loaded = state.commits.find((commit) => commit.id === id);
      if (loaded) {
        selectCommit(id, true, false);
        return;
      }
      if (hashPrefixOf(state.search.text) !== null) {
        host.addContextFilter(`sha:${id}`);
        return;
      }
      await store.jumpTo(id);
    },
    async enter(): Promise<void> {
      const { results, index, text } = state.search;
      if (results.length === 0) {
        const prefix = hashPrefixOf(text);
        if (prefix !== null) host.addContextFilter(`sha:${prefix}`);
        return;
      }
      const active = index >= 0 ? index : 0;
      if (results[active] === host.selection().selectedCommitId) {
        await store.step(1);
        return;
      }
      setSearch({ index: active });
      await store.revealResult(results[active]);
    },
  };
  return store;
}

