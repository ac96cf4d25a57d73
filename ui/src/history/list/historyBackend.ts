// What the history list asks of the backend and of the workspace around it, and the one form of
// a page request.
import type { CommandArguments } from "../../ipc";
import type { RepositorySnapshot } from "../../repository/types";
import type { RepositorySelection, SelectionTransition } from "../../store/selection";
import type { CommitHistoryPage, CommitSearchResult } from "../types";
import { HISTORY_PAGE_LIMIT } from "./historyPages";

export interface HistoryQueryArgs {
  path: string;
  query: string;
  cursor: string | null;
  limit: number;
  generation: number;
  pinnedBranches: string[];
}
export type SearchQueryArgs = CommandArguments["query_commit_search"];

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

/** The request for one page of `path` under `query`, from `cursor` (null: the first page). */
export function pageQuery(path: string, query: string, cursor: string | null, generation: number, pinnedBranches: string[]): HistoryQueryArgs {
  return { path, query, cursor, limit: HISTORY_PAGE_LIMIT, generation, pinnedBranches };
}
