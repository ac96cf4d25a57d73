// The history list: pages, cursor, loading and the selection moves made from it; its search
// runs beside (historySearchRun.ts). The state changes are pure (historyTransitions.ts); this
// store runs the backend calls around them. Every load runs under a generation; a reply for an
// older one is dropped.
import { inlineFailureText } from "../../ipc/failurePresentation";
import type { HistoryCommit } from "../types";
import { pageQuery, type HistoryBackend, type HistoryHost } from "./historyBackend";
import { findLoaded, historyLoadKey } from "./historyPages";
import { checkComparison, isSyntheticRow, STASH_ROW_PREFIX } from "./historyRows";
import { createHistorySearch } from "./historySearchRun";
import {
  firstPageArrived,
  focusAfterFirstPage,
  INITIAL_HISTORY,
  keyPressed,
  loadFailed,
  loadStarted,
  pageAppended,
  rowPressed,
  syntheticSelection,
  type HistoryListState,
} from "./historyTransitions";

export type { HistoryBackend, HistoryHost, HistoryQueryArgs, SearchQueryArgs } from "./historyBackend";
export type { HistoryListState, HistorySearchState } from "./historyTransitions";
export { INITIAL_HISTORY } from "./historyTransitions";
export { SEARCH_DEBOUNCE_MS } from "./historySearchRun";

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
  const listeners = new Set<() => void>();

  function replace(next: HistoryListState): void {
    state = next;
    for (const listener of listeners) listener();
  }
  const set = (patch: Partial<HistoryListState>) => replace({ ...state, ...patch });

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
    const outcome = loadFailed(state, error, inlineFailureText(error));
    if (outcome.rewritten) generation += 1;
    replace(outcome.state);
    if (outcome.rewritten) host.invalidateHistory();
  }

  // Fetches pages after the loaded ones until `id` is loaded or the history ends.
  async function walkTo(id: string, forGeneration: number): Promise<"found" | "missing" | "stale"> {
    while (!findLoaded(state.commits, id)) {
      if (state.cursor === null) return "missing";
      const page = await backend.queryCommitHistory(pageQuery(state.path ?? "", state.filter, state.cursor, forGeneration, pinned));
      if (forGeneration !== generation || page.generation !== forGeneration) return "stale";
      host.applySnapshot(page.repository);
      replace(pageAppended(state, page));
    }
    return "found";
  }

  const search = createHistorySearch(
    backend,
    host,
    {
      state: () => state,
      set,
      pinned: () => pinned,
      selectCommit: (id) => selectCommit(id, true, false),
      jumpTo: (idOrPrefix) => store.jumpTo(idOrPrefix),
    },
    { setTimer, clearTimer },
  );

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
        const page = await backend.queryCommitHistory(pageQuery(request.path, request.filter, null, current, pinned));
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
        const page = await backend.queryCommitHistory(pageQuery(state.path, state.filter, state.cursor, current, pinned));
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
        const page = await backend.queryCommitHistory(pageQuery(path, state.filter, null, current, pinned));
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

    ...search,
  };
  return store;
}

