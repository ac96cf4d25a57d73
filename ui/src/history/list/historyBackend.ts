// What the history list asks of the backend and of the workspace around it, and the one form of
// a page request.
import type { CommandArguments } from "../../ipc";
import type { CommandWrappers } from "../../ipc/commandWrappers";
import type { RepositorySnapshot } from "../../repository/types";
import type { RepositorySelection, SelectionTransition } from "../../store/selection";
import { HISTORY_PAGE_LIMIT } from "./historyPages";

/** A page request as the list makes it: always from a cursor (or the start) and of a set size. */
export type HistoryQueryArgs = Required<CommandArguments["query_commit_history"]>;
export type SearchQueryArgs = CommandArguments["query_commit_search"];

export type HistoryBackend = Pick<CommandWrappers, "queryCommitHistory" | "queryCommitSearch">;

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
