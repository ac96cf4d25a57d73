// The history list's state: pages, cursor, loading, search and the selection moves made from it.
// Every load runs under a generation; a reply for an older one is dropped.
import type { RepositorySnapshot } from "../../repository/types";
import type { RepositorySelection, SelectionTransition } from "../../store/selection";
import type { CommitHistoryPage, CommitSearchResult, HistoryCommit } from "../types";
import { appendPage, findLoaded, HISTORY_PAGE_LIMIT, historyLoadKey, isStaleHistoryMessage, replaceFirstPage } from "./historyPages";
import { checkComparison, currentRowIndex, DRAFT_ROW_ID, isSyntheticRow, keyMoveOf, moveRow, rangeBetween, STASH_ROW_PREFIX } from "./historyRows";
import { clampResult, cycleResult, hashPrefixOf, localSearchMatches, normaliseSearch, searchFilterQuery } from "./historySearch";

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

const INITIAL_SEARCH: HistorySearchState = { open: false, text: "", includeBody: false, results: [], index: -1, fromBackend: false };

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

  function set(patch: Partial<HistoryListState>): void {
    state = { ...state, ...patch };
    for (const listener of listeners) listener();
  }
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
    if (id === DRAFT_ROW_ID) host.select({ kind: "draftSelected" });
    else host.select({ kind: "stashSelected", stash: id.slice(STASH_ROW_PREFIX.length) });
    if (scroll) requestScroll(id);
  }

  // The focus kept after a first page: the current one, else HEAD, else the first commit.
  function settleFocus(commits: readonly HistoryCommit[]): void {
    const selection = host.selection();
    if (selection.draftSelected || selection.selectedStash !== null) return;
    const focus = selection.selectedCommitId;
    if (focus !== null && commits.some((commit) => commit.id === focus)) return;
    const head = host.headId();
    const target = head !== null && commits.some((commit) => commit.id === head) ? head : commits[0]?.id;
    if (target !== undefined) host.select({ kind: "commitSelected", id: target });
  }

  function recoverFromRewrite(): void {
    generation += 1;
    set({ error: null, loadingMore: false, cursor: null });
    host.invalidateHistory();
  }

  function failed(forGeneration: number, error: unknown): void {
    if (forGeneration !== generation) return;
    const message = messageOf(error);
    if (isStaleHistoryMessage(message)) recoverFromRewrite();
    else set({ error: message, loading: false, loadingMore: false });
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
      set({ commits: appendPage(state.commits, page.commits), cursor: page.nextCursor });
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
      const keep = pendingCheckout === null && key === loadKey && state.commits.length > 0;
      loadKey = key;
      pinned = [...request.pinnedBranches];
      if (!keep) {
        const restored = request.restored ?? null;
        set({ commits: restored?.commits ?? [], cursor: restored?.cursor ?? null });
      }
      set({ path: request.path, filter: request.filter, loading: state.commits.length === 0 });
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
        set({ commits: replaceFirstPage(state.commits, page.commits), cursor: page.nextCursor, loading: false });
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
        set({ commits: appendPage(state.commits, page.commits), cursor: page.nextCursor, loadingMore: false });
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
        set({ commits: replaceFirstPage(state.commits, page.commits), cursor: page.nextCursor });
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
      if (modifiers.shift) {
        const selection = host.selection();
        const anchor = selection.anchorId ?? selection.selectedCommitId ?? id;
        set({ detailsDeferred: false });
        host.select({ kind: "commitRangeSelected", target: id, anchor, ids: rangeBetween(host.rowIds(), anchor, id) });
      } else if (modifiers.toggle) {
        set({ detailsDeferred: false });
        host.select({ kind: "commitSelectionToggled", id });
      } else selectCommit(id, scroll, false);
      if (scroll) requestScroll(id);
    },

    /** Keyboard on the list; true when the key was used. */
    handleKey(key: string, shift: boolean): boolean {
      if (key === "Escape" && state.search.open) {
        store.closeSearch();
        return true;
      }
      const move = keyMoveOf(key);
      if (move === null) return false;
      const rows = host.rowIds();
      if (rows.length === 0) return true;
      const selection = host.selection();
      const index = moveRow(rows, currentRowIndex(rows, selection), move);
      const id = rows[index];
      if (isSyntheticRow(id)) {
        selectSynthetic(id, true);
        return true;
      }
      if (shift && (move === "down" || move === "up")) {
        const anchor = selection.anchorId ?? selection.selectedCommitId ?? id;
        set({ detailsDeferred: true });
        host.select({ kind: "commitRangeSelected", target: id, anchor, ids: rangeBetween(rows, anchor, id) });
        requestScroll(id);
        return true;
      }
      selectCommit(id, true, true);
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
      const results = localSearchMatches(state.commits, text, includeBody);
      const hasText = normaliseSearch(text) !== "";
      const index = clampResult(textChanged ? 0 : state.search.index, results.length, hasText);
      setSearch({ results, index, fromBackend: false });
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
              setSearch({ results: result.matches, index: clampResult(state.search.index, result.matches.length, true), fromBackend: true });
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
      const index = cycleResult(state.search.index, delta, state.search.results.length);
      setSearch({ index });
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

