// What warming a background tab decides: when a tab needs it again, and how the data it read
// becomes the tab's kept view (the selection kept or settled, the draft row brought forward).
import type { HistoryCommit } from "../history/types";
import type { WorkingTreeStatusEntry } from "../repository/types";
import { INITIAL_SELECTION, transitionSelection, type RepositorySelection } from "../store/selection";
import { INITIAL_VIEW, type RepositoryViewSnapshot } from "../store/viewCache";
import { isDirty } from "./workingTreeModel";

export const WARM_UP_DELAY_MS = 500;
export const WARM_UP_IDLE_TIMEOUT_MS = 1_000;

/** A tab is warmed again only when the workspace version or its filter moved on. */
export const warmVersion = (workspaceVersion: number, filter: string): string => JSON.stringify([workspaceVersion, filter]);

export interface WarmTriggerInput {
  tabs: readonly string[];
  activePath: string | null;
  /** The applied history filter of each tab, in tab order. */
  filters: readonly string[];
  pageSize: number;
  workspaceVersion: number;
}

/** Changes whenever a change should schedule the warm-up again. */
export const warmTrigger = (input: WarmTriggerInput): string =>
  JSON.stringify([input.tabs, input.activePath, input.filters, input.pageSize, input.workspaceVersion]);

/** The history rows kept for a tab and the filter they were loaded with. */
export interface KeptHistory {
  filter: string;
  commits: readonly HistoryCommit[];
  cursor: string | null;
}

/**
 * The rows to keep after a first page arrived: a page the kept rows already begin with keeps
 * them (and the pages loaded after it), so a tab the user scrolled far down is not cut back.
 */
export function historyAfterFirstPage(kept: KeptHistory | undefined, filter: string, page: { commits: readonly HistoryCommit[]; nextCursor: string | null }): KeptHistory {
  if (kept && kept.filter === filter) {
    const sameStart = JSON.stringify(kept.commits.slice(0, page.commits.length)) === JSON.stringify(page.commits);
    const sameRest = kept.commits.length === page.commits.length ? kept.cursor === page.nextCursor : page.nextCursor !== null;
    if (sameStart && sameRest) return kept;
  }
  return { filter, commits: page.commits, cursor: page.nextCursor };
}

const nothingSelected = (selection: RepositorySelection): boolean =>
  selection.selectedCommitId === null && !selection.draftSelected && selection.selectedStash === null && selection.comparison === null;

/**
 * The draft rule: a background tab that only had its HEAD commit selected, and whose clean tree
 * now has changes, shows the uncommitted changes when the user comes back.
 */
export function switchesToDraft(input: {
  historyMatches: boolean;
  selection: RepositorySelection;
  headCommit: string | null;
  loadedIds: ReadonlySet<string>;
  entriesBefore: readonly WorkingTreeStatusEntry[];
  entriesAfter: readonly WorkingTreeStatusEntry[];
}): boolean {
  const { selection, headCommit } = input;
  if (!input.historyMatches || headCommit === null) return false;
  const ids = selection.selectedCommitIds;
  const onlyHead = ids.size === 1 && ids.has(headCommit) && selection.selectedCommitId === headCommit && input.loadedIds.has(headCommit);
  if (!onlyHead || selection.draftSelected || selection.selectedStash !== null || selection.comparison !== null) return false;
  return !isDirty(input.entriesBefore) && isDirty(input.entriesAfter);
}

/** The draft row selected, with the commit review it replaces closed. */
export function withDraftSelected(view: RepositoryViewSnapshot): RepositoryViewSnapshot {
  return {
    ...view,
    selection: transitionSelection(view.selection, { kind: "draftSelected" }),
    reviewDiffOpen: false,
    commitDetails: null,
    commitDetailsError: null,
    filePatch: null,
    filePatchError: null,
  };
}

/** What one warm-up read for a tab; null where a read failed (the kept value stays). */
export interface WarmedData {
  path: string;
  filter: string;
  headCommit: string | null;
  bare: boolean;
  /** The reference query as the views make it, and its answer (null: the read failed). */
  referenceFilter: string;
  references: unknown | null;
  history: KeptHistory | null;
  status: { entries: readonly WorkingTreeStatusEntry[] } | { error: string } | null;
  stashes: readonly unknown[] | null;
}

/**
 * The tab's kept view after a warm-up. The selection survives only when the kept rows were
 * loaded with the same filter; with nothing selected the first commit is.
 */
export function warmedView(cached: RepositoryViewSnapshot | undefined, keptHistory: KeptHistory | undefined, data: WarmedData): RepositoryViewSnapshot {
  const before = cached ?? INITIAL_VIEW;
  const historyMatches = keptHistory?.filter === data.filter;
  const history = data.history ?? (historyMatches ? keptHistory : undefined);
  let selection = historyMatches ? before.selection : INITIAL_SELECTION;
  const first = history?.commits[0]?.id;
  if (nothingSelected(selection) && first !== undefined) selection = transitionSelection(selection, { kind: "commitSelected", id: first });
  const workingTree = data.bare
    ? { path: data.path, entries: [], error: data.status && "error" in data.status ? data.status.error : null }
    : data.status === null
      ? before.workingTree
      : "error" in data.status
        ? { ...before.workingTree, path: data.path, error: data.status.error }
        : { path: data.path, entries: data.status.entries, error: null };
  const view: RepositoryViewSnapshot = {
    ...before,
    referenceQuery:
      data.references !== null
        ? { filter: data.referenceFilter, result: data.references }
        : before.referenceQuery?.filter === data.referenceFilter
          ? before.referenceQuery
          : null,
    historyCommits: history?.commits ?? [],
    historyCursor: history?.cursor ?? null,
    selection,
    workingTree,
    stashes: data.bare ? [] : (data.stashes ?? before.stashes),
  };
  const toDraft = switchesToDraft({
    historyMatches: history !== undefined && history.filter === data.filter,
    selection,
    headCommit: data.headCommit,
    loadedIds: new Set((history?.commits ?? []).map((commit) => commit.id)),
    entriesBefore: before.workingTree.entries,
    entriesAfter: workingTree.entries,
  });
  return toDraft ? withDraftSelected(view) : view;
}

/** A background status read of a tab: fresh entries, the error cleared, the draft rule applied. */
export function statusRefreshedView(
  cached: RepositoryViewSnapshot,
  keptHistory: KeptHistory | undefined,
  filter: string,
  headCommit: string | null,
  entries: readonly WorkingTreeStatusEntry[],
): RepositoryViewSnapshot {
  const view = { ...cached, workingTree: { ...cached.workingTree, entries, error: null } };
  const toDraft = switchesToDraft({
    historyMatches: keptHistory?.filter === filter,
    selection: cached.selection,
    headCommit,
    loadedIds: new Set((keptHistory?.commits ?? []).map((commit) => commit.id)),
    entriesBefore: cached.workingTree.entries,
    entriesAfter: entries,
  });
  return toDraft ? withDraftSelected(view) : view;
}
