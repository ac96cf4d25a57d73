// The history list's search: local results at once and the backend's after a quiet period, each
// backend search under a generation of its own so that a late answer for an older text is
// dropped; and the moves through the results, which load pages when a result is not loaded yet.
import { inlineFailureText } from "../../ipc/failurePresentation";
import type { HistoryBackend, HistoryHost } from "./historyBackend";
import { hashPrefixOf, localSearchMatches, normaliseSearch, searchFilterQuery } from "./historySearch";
import { INITIAL_SEARCH, searchAnswered, searchedLocally, searchStepped, type HistoryListState, type HistorySearchState } from "./historyTransitions";

export const SEARCH_DEBOUNCE_MS = 150;

/** What the search needs of the list it searches. */
export interface SearchedList {
  state(): HistoryListState;
  set(patch: Partial<HistoryListState>): void;
  pinned(): string[];
  /** Selects a loaded commit and scrolls to it. */
  selectCommit(id: string): void;
  /** Scrolls to a commit, loading pages as needed, and selects it. */
  jumpTo(idOrPrefix: string): Promise<boolean>;
}

export interface SearchTimers {
  setTimer: (callback: () => void, ms: number) => unknown;
  clearTimer: (handle: unknown) => void;
}

export function createHistorySearch(
  backend: Pick<HistoryBackend, "queryCommitSearch">,
  host: Pick<HistoryHost, "applySnapshot" | "selection" | "addContextFilter" | "message">,
  list: SearchedList,
  timers: SearchTimers,
) {
  let searchGeneration = 0;
  let searchTimer: unknown = null;
  function setSearch(patch: Partial<HistorySearchState>): void {
    list.set({ search: { ...list.state().search, ...patch } });
  }

  const search = {
    openSearch: () => setSearch({ open: true }),
    closeSearch(): void {
      if (searchTimer !== null) timers.clearTimer(searchTimer);
      searchTimer = null;
      searchGeneration += 1;
      list.set({ search: INITIAL_SEARCH });
    },
    setSearchText(text: string): void {
      const changed = normaliseSearch(text) !== normaliseSearch(list.state().search.text);
      setSearch({ text });
      search.refreshSearch(changed);
    },
    setIncludeBody(includeBody: boolean): void {
      setSearch({ includeBody });
      search.refreshSearch(false);
    },
    /** Local results now; the backend's after a quiet period. */
    refreshSearch(textChanged: boolean): void {
      const { text, includeBody } = list.state().search;
      list.set({ search: searchedLocally(list.state().search, list.state().commits, textChanged) });
      const hasText = normaliseSearch(text) !== "";
      if (searchTimer !== null) timers.clearTimer(searchTimer);
      searchTimer = null;
      searchGeneration += 1;
      const { path, filter } = list.state();
      if (!hasText || path === null) return;
      const current = searchGeneration;
      searchTimer = timers.setTimer(() => {
        searchTimer = null;
        backend
          .queryCommitSearch({
            path,
            query: searchFilterQuery(text, filter),
            searchQuery: text.trim(),
            includeBody,
            generation: current,
            pinnedBranches: list.pinned(),
          })
          .then(
            (result) => {
              if (current !== searchGeneration || result.generation !== current) return;
              host.applySnapshot(result.repository);
              if (list.state().path !== path || list.state().filter !== filter || list.state().search.text !== text || list.state().search.includeBody !== includeBody) return;
              list.set({ search: searchAnswered(list.state().search, result.matches) });
            },
            (error) => {
              if (current !== searchGeneration) return;
              setSearch({ results: localSearchMatches(list.state().commits, text, includeBody), fromBackend: false });
              host.message(inlineFailureText(error));
            },
          );
      }, SEARCH_DEBOUNCE_MS);
    },
    async step(delta: 1 | -1): Promise<void> {
      list.set({ search: searchStepped(list.state().search, delta) });
      const index = list.state().search.index;
      if (index >= 0) await search.revealResult(list.state().search.results[index]);
    },
    async revealResult(id: string): Promise<void> {
      const loaded = list.state().commits.find((commit) => commit.id === id);
      if (loaded) {
        list.selectCommit(id);
        return;
      }
      if (hashPrefixOf(list.state().search.text) !== null) {
        host.addContextFilter(`sha:${id}`);
        return;
      }
      await list.jumpTo(id);
    },
    async enter(): Promise<void> {
      const { results, index, text } = list.state().search;
      if (results.length === 0) {
        const prefix = hashPrefixOf(text);
        if (prefix !== null) host.addContextFilter(`sha:${prefix}`);
        return;
      }
      const active = index >= 0 ? index : 0;
      if (results[active] === host.selection().selectedCommitId) {
        await search.step(1);
        return;
      }
      setSearch({ index: active });
      await search.revealResult(results[active]);
    },
  };
  return search;
}
