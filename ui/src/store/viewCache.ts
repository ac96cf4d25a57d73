// The per-repository view kept while another tab is in front, and the rules for bringing
// it back: anything tied to the history filter comes back only under the same filter.
import type { WorkingTreeStatusEntry } from "../repository/types";
import { INITIAL_SELECTION, type RepositorySelection } from "./selection";

export type PatchWhitespaceMode = "show" | "ignoreChanges" | "ignoreAll";

export interface FilePatchState {
  commit: string | null;
  file: string | null;
  whitespace: PatchWhitespaceMode;
  contextLines: number;
  patch: unknown;
}

export interface RepositoryViewSnapshot {
  changedFileView: "tree" | "list";
  fileBrowserOpen: boolean;
  referenceQuery: { filter: string; result: unknown } | null;
  historyFilter: string;
  historyCommits: readonly unknown[];
  historyCursor: string | null;
  historyScroll: { top: number; left: number; graphLeft: number };
  selection: RepositorySelection;
  reviewDiffOpen: boolean;
  commitDetails: unknown | null;
  commitDetailsError: string | null;
  filePatch: FilePatchState | null;
  filePatchError: string | null;
  whitespace: PatchWhitespaceMode;
  contextLines: number;
  workingTree: { path: string | null; entries: readonly WorkingTreeStatusEntry[]; error: string | null };
  stashes: readonly unknown[];
}

export const INITIAL_VIEW: RepositoryViewSnapshot = {
  changedFileView: "tree",
  fileBrowserOpen: false,
  referenceQuery: null,
  historyFilter: "",
  historyCommits: [],
  historyCursor: null,
  historyScroll: { top: 0, left: 0, graphLeft: 0 },
  selection: INITIAL_SELECTION,
  reviewDiffOpen: false,
  commitDetails: null,
  commitDetailsError: null,
  filePatch: null,
  filePatchError: null,
  whitespace: "show",
  contextLines: 3,
  workingTree: { path: null, entries: [], error: null },
  stashes: [],
};

export interface CachedView {
  view: RepositoryViewSnapshot;
  takenAt: number;
}

// The view to take for caching: the reference query only when made with the current filter,
// the filter stored as both the reference and the history filter.
export function takeView(view: RepositoryViewSnapshot, currentFilter: string): RepositoryViewSnapshot {
  return {
    ...view,
    historyFilter: currentFilter,
    referenceQuery: view.referenceQuery?.filter === currentFilter ? view.referenceQuery : null,
  };
}

export function restoreView(
  cached: RepositoryViewSnapshot | null | undefined,
  current: { filter: string; whitespace: PatchWhitespaceMode; contextLines: number },
): RepositoryViewSnapshot {
  if (!cached) return { ...INITIAL_VIEW, historyFilter: current.filter, whitespace: current.whitespace, contextLines: current.contextLines };
  const sameFilter = cached.historyFilter === current.filter;
  const history = sameFilter
    ? {
        historyCommits: cached.historyCommits,
        historyCursor: cached.historyCursor,
        historyScroll: cached.historyScroll,
        selection: cached.selection,
        reviewDiffOpen: cached.reviewDiffOpen,
        commitDetails: cached.commitDetails,
      }
    : {
        historyCommits: [],
        historyCursor: null,
        historyScroll: INITIAL_VIEW.historyScroll,
        selection: INITIAL_SELECTION,
        reviewDiffOpen: false,
        commitDetails: null,
      };
  const selectedCommit = history.selection.selectedCommitId;
  const patch = cached.filePatch;
  const patchFits =
    sameFilter &&
    patch !== null &&
    patch.whitespace === current.whitespace &&
    patch.contextLines === current.contextLines &&
    patch.commit === selectedCommit &&
    patch.file === history.selection.reviewFile;
  return {
    ...INITIAL_VIEW,
    ...history,
    changedFileView: cached.changedFileView,
    fileBrowserOpen: cached.fileBrowserOpen,
    stashes: cached.stashes,
    workingTree: cached.workingTree,
    referenceQuery: cached.referenceQuery?.filter === current.filter ? cached.referenceQuery : null,
    historyFilter: current.filter,
    filePatch: patchFits ? patch : null,
    whitespace: current.whitespace,
    contextLines: current.contextLines,
    commitDetailsError: null,
    filePatchError: null,
  };
}
