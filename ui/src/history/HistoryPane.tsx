// The repository's history: the filter bar, the commit graph fed page by page, and the details
// of the focused commit beside it.
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { FOCUS_HISTORY_EVENT } from "../shell/windowEvents";
import { mergePreview, openRowMenu, setMenuStashes } from "../actions/actionsController";
import { MergePreviewPane } from "../actions/MergePreviewPane";
import { useMergePreview } from "../actions/mergePreviewStore";
import { RecoveryPane } from "../recovery/RecoveryPane";
import { useRecovery } from "../recovery/recoveryController";
import { useRepositoryList } from "../common/useRepositoryList";
import { queryRepositoryReferences } from "../ipc";
import { keptReferences } from "../refresh/keptLists";
import { openFirstFileDiff } from "../shortcuts/firstFileDiff";
import { useShownStashes } from "../stashes/shownStashes";
import { ReferenceBanner, useGraphReferences } from "../sidebar/graphReferences";
import { SyncBanners } from "../sync/SyncBanners";
import { WorktreeRemovalBanner } from "../worktrees/WorktreeRemovalBanner";
import { readCommitTableLayout, readPinnedBranches, writeCommitTableLayout } from "../preferences/preferences";
import type { RepositorySnapshot } from "../repository/types";
import { BlameInvestigationBanner } from "../review/blame/BlameInvestigationBanner";
import { CommitReviewPanel } from "../review/CommitReviewPanel";
import { DraftReview } from "../review/DraftReview";
import { FileBrowser } from "../review/fileBrowser/FileBrowser";
import { useFileListMode } from "../review/fileBrowser/useFileListMode";
import { historyLoadSettled, useOptimisticCommit } from "../review/reviewController";
import { ReviewOverlay } from "../review/ReviewOverlay";
import { useHostingViews } from "../hosting/hostingViews";
import { HostingFormPanel } from "../hosting/HostingFormPanel";
import { useCommitPullRequestMarks } from "../hosting/pulls/useCommitPullRequestMarks";
import { useGithubCliAvailable } from "../setup/githubCliAvailability";
import { useWorkingTree } from "../store/repositoryControllers";
import { useWorkspace, workspace } from "../store/workspace";
import { FilterBar } from "./filter/FilterBar";
import { historyFilters, useHistoryFilters } from "./filter/historyFilters";
import type { SuggestionReference } from "./filter/filterSuggestions";
import { CommitGraphView } from "./graph/CommitGraphView";
import type { CommitTableLayout } from "./graph/columnLayout";
import { HistoryListState } from "./list/HistoryListStates";
import { HistorySearchBar } from "./list/HistorySearchBar";
import { listKeyAction } from "./list/listKeys";
import { firstReviewTarget, isInsideDiff } from "./list/reviewFocus";
import { headCommitOf, historyList, loadHistoryFor, peekCachedRows, rememberScroll, restoredScrollTop, setRowContext, useHistoryList } from "./list/historyController";
import { graphWorkingTree } from "./list/workingTreeCounts";
import type { HistoryCommit } from "./types";
import { RecomposeBanner } from "../recompose/RecomposeBanner";
import { currentScope, dropFocused, moveInSession, useRecomposition } from "../recompose/recomposeController";
import { RebasePlanDialog } from "../rebasePlan/RebasePlanDialog";
import { useRebasePlan } from "../rebasePlan/rebasePlanController";
import type { GraphRecomposition } from "./graph/reorderDrag";
import { worktreeMarksOf } from "./graph/worktreeMarks";
import { useListedWorktrees } from "../worktrees/worktreeController";
import "./historyPane.css";
import { id7 } from "../common/shownIds";

const isEditable = (target: EventTarget | null): boolean =>
  target instanceof HTMLElement && (target.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName));

const pickReferences = (answer: unknown): SuggestionReference[] => {
  const references = (answer as { references?: unknown } | null)?.references;
  if (!Array.isArray(references)) return [];
  return (references as (Partial<SuggestionReference> | null)[]).filter(
    (entry): entry is SuggestionReference =>
      typeof entry?.displayName === "string" && (entry.kind === "branch" || entry.kind === "remote" || entry.kind === "tag"),
  );
};

export function HistoryPane({ repository }: { repository: RepositorySnapshot }) {
  const path = repository.path;
  const state = useWorkspace();
  // Subscribed so a change of the applied terms renders (and reloads) the pane.
  useHistoryFilters();
  const history = useHistoryList();
  const recoveryState = useRecovery();
  const recomposing = useRecomposition();
  const planDialog = useRebasePlan();
  const preview = useMergePreview(mergePreview);
  const hostingView = useHostingViews();
  const tree = useWorkingTree();
  const appliedFilter = historyFilters.appliedText(path);
  // Read again when the references change: pinned branches that went away are pruned then.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const pinned = useMemo(() => readPinnedBranches()[path] ?? [], [path, state.invalidation.references]);
  const pinnedKey = pinned.join("\u0000");
  const references = useRepositoryList(path, state.invalidation.references, (p) => queryRepositoryReferences({ path: p, query: "" }), pickReferences, keptReferences).items;
  const stashes = useShownStashes(repository.isBare ? null : path, state.invalidation.stashes).items;
  const workingTree = useMemo(() => (tree.path === path ? graphWorkingTree(tree.entries) : null), [tree.path, tree.entries, path]);
  const listRef = useRef<HTMLDivElement>(null);
  const optimisticCommit = useOptimisticCommit(path);
  // Column widths are the repository's own; every change is stored at once.
  const [layout, setLayout] = useState(() => readCommitTableLayout(path));
  const changeLayout = (next: CommitTableLayout) => {
    setLayout(next);
    writeCommitTableLayout(path, next);
  };

  setRowContext({ stashes, dirty: workingTree !== null, pinned });
  setMenuStashes(stashes);

  // The tree turning dirty brings the draft row forward unless the user is reviewing something.
  const wasDirty = useRef(workingTree !== null);
  useEffect(() => {
    const dirty = workingTree !== null;
    const before = wasDirty.current;
    wasDirty.current = dirty;
    if (!dirty || before) return;
    const current = workspace.getState().selection;
    const head = headCommitOf(workspace.getState().activeRepository);
    const reviewing = current.comparison !== null || current.selectedStash !== null || (current.selectedCommitId !== null && current.selectedCommitId !== head);
    if (!current.draftSelected && !reviewing) workspace.select({ kind: "draftSelected" });
  }, [workingTree]);

  // A diff opened from the history gives the keys back to the list when it closes.
  useEffect(() => {
    const back = () => listRef.current?.focus();
    window.addEventListener(FOCUS_HISTORY_EVENT, back);
    return () => window.removeEventListener(FOCUS_HISTORY_EVENT, back);
  }, []);

  const historyVersion = state.invalidation.history;
  useEffect(() => {
    void loadHistoryFor(path, appliedFilter, pinned).then(() => historyLoadSettled(path, historyVersion));
    // pinnedKey stands for the pinned list's contents.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [path, appliedFilter, pinnedKey, historyVersion]);

  const selection = state.selection;
  const comparison = selection.comparison as { base: string; target: string } | null;
  const selectedRowId = selection.draftSelected
    ? "draft:working-tree"
    : selection.selectedStash !== null
      ? `stash:${selection.selectedStash}`
      : selection.selectedCommitId;
  const searchMatches = useMemo(() => new Set(history.search.results), [history.search.results]);
  const activeMatch = history.search.index >= 0 ? (history.search.results[history.search.index] ?? null) : null;
  // Until this repository's load starts, the rows kept for it (if any) stand in.
  const current = history.path === path;
  const commits = current ? history.commits : (peekCachedRows(path, appliedFilter) ?? []);
  const loading = current ? history.loading : commits.length === 0;

  // The session's scope follows the loaded rows and HEAD; the graph takes drags inside it.
  const session = recomposing.session?.path === path ? recomposing.session : null;
  const headCommit = headCommitOf(repository);
  const scope = useMemo(
    () => (session ? currentScope() : null),
    // The scope is read from the loaded commits and HEAD, which these stand for.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [session, history.commits, headCommit],
  );
  const busy = recomposing.running || state.command.pending;
  const graphRecomposition: GraphRecomposition | null = useMemo(
    () => (session && scope ? { scope, busy, onMove: (source, move) => void moveInSession(source, move.target, move.placement) } : null),
    [session, scope, busy],
  );

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.defaultPrevented || isEditable(event.target) || isInsideDiff(event.target)) return;
    const { key, ctrlKey, metaKey, altKey, shiftKey, repeat } = event;
    const press = { key, ctrlKey, metaKey, altKey, shiftKey, repeat, isComposing: event.nativeEvent.isComposing };
    // While commits are being recomposed the banner takes Ctrl+R first (it undoes a step).
    switch (listKeyAction(press, session !== null)) {
      case "dropFocused":
        if (dropFocused()) event.preventDefault();
        return;
      case "refresh":
        event.preventDefault();
        workspace.invalidate(["history", "references", "workspace"]);
        return;
      case "swallow":
        event.preventDefault();
        return;
      case "focusReview": {
        const target = firstReviewTarget(event.currentTarget.closest(".history-body") ?? event.currentTarget);
        if (target) {
          event.preventDefault();
          // Moved there by a key, so the ring shows where the focus went.
          target.focus({ focusVisible: true } as FocusOptions);
        }
        return;
      }
      case "openFirstFile":
        event.preventDefault();
        openFirstFileDiff();
        return;
      case "moveOrSearch":
        if (historyList.handleKey(event.key, event.shiftKey)) event.preventDefault();
        return;
      case "ignore":
        return;
    }
  };

  const closeSearch = () => {
    historyList.closeSearch();
    listRef.current?.focus();
  };

  const fileList = useFileListMode(repository, selection);
  const graphReferences = useGraphReferences(path, commits);
  const listedWorktrees = useListedWorktrees(path);
  const shownWorktree = repository.worktreePath ?? path;
  const worktreeMarks = useMemo(() => worktreeMarksOf(listedWorktrees, shownWorktree), [listedWorktrees, shownWorktree]);
  const pullRequestMarks = useCommitPullRequestMarks(repository.remotes, useGithubCliAvailable());
  const showRows = commits.length > 0 || workingTree !== null || stashes.length > 0;
  return (
    <section className="history-pane" aria-label="History">
      <FilterBar path={path} store={historyFilters} references={references} />
      {history.search.open && <HistorySearchBar store={historyList} search={history.search} onClose={closeSearch} />}
      {comparison && <ComparisonBar commits={commits} base={comparison.base} target={comparison.target} />}
      <BlameInvestigationBanner />
      <ReferenceBanner path={path} />
      <SyncBanners path={path} />
      <WorktreeRemovalBanner path={path} />
      {session && scope && <RecomposeBanner session={session} scope={scope} running={recomposing.running} />}
      {planDialog?.path === path ? (
        <RebasePlanDialog state={planDialog} />
      ) : (
        <div className="history-body">
          <div className="history-list" ref={listRef} tabIndex={0} onKeyDown={onKeyDown} aria-label="Commit history">
            {showRows && !history.error ? (
              <CommitGraphView
                commits={graphReferences.commits}
                headId={headCommitOf(repository)}
                pinnedBranches={pinned}
                stashes={stashes}
                workingTree={workingTree}
                optimisticCommit={optimisticCommit}
                selectedId={selectedRowId}
                selectedIds={selection.selectedCommitIds}
                compare={comparison}
                searchMatches={searchMatches}
                activeSearchMatch={activeMatch}
                loadingMore={history.loadingMore}
                scrollRequest={history.scrollRequest}
                initialScrollTop={restoredScrollTop(path, appliedFilter)}
                onSelect={(id, modifiers) => historyList.selectRow(id, modifiers)}
                onOpen={(id) => {
                  if (id.startsWith("stash:")) historyList.selectRow(id, { shift: false, toggle: false }, true);
                }}
                onNearEnd={() => void historyList.loadMore()}
                onRowContextMenu={openRowMenu}
                onReferenceContextMenu={graphReferences.onReferenceContextMenu}
                onReferenceActivate={graphReferences.onReferenceActivate}
                syncOperation={graphReferences.syncOperation}
                worktreeMarks={worktreeMarks}
                pullRequestMarks={pullRequestMarks}
                rowOverlay={graphReferences.rowOverlay}
                onScroll={(top) => rememberScroll(path, top)}
                layout={layout}
                onLayoutChange={changeLayout}
                recomposition={graphRecomposition}
              />
            ) : (
              <HistoryListState
                error={history.error}
                loading={loading}
                empty={!loading && history.error === null}
                onRetry={() => workspace.invalidate("references")}
              />
            )}
            <ReviewOverlay />
          </div>
          {hostingView.form?.path === path && hostingView.runDetails?.path !== path ? (
            <HostingFormPanel request={hostingView.form} side={hostingView.formSide} />
          ) : recoveryState.path === path && (recoveryState.plan !== null || recoveryState.loading) ? (
            <RecoveryPane repository={repository} />
          ) : preview?.path === path ? (
            <MergePreviewPane preview={preview} />
          ) : fileList.mode === "repository" ? (
            <FileBrowser key={path} repository={repository} />
          ) : selection.draftSelected ? (
            <DraftReview repository={repository} browserPossible={fileList.possible} />
          ) : (
            <CommitReviewPanel
              path={path}
              selection={selection}
              commits={commits}
              stashes={stashes}
              deferred={history.detailsDeferred}
              version={historyVersion}
              browserPossible={fileList.possible}
            />
          )}
        </div>
      )}
    </section>
  );
}

function ComparisonBar({ commits, base, target }: { commits: readonly HistoryCommit[]; base: string; target: string }) {
  const describe = (id: string) => {
    const commit = commits.find((item) => item.id === id);
    return (
      <span className="compare-end">
        <code>{commit?.shortId ?? id7(id)}</code> {commit?.subject ?? ""}
      </span>
    );
  };
  return (
    <div className="history-compare-bar" role="status">
      <strong>Comparing diff</strong>
      {describe(base)}
      <span className="compare-to">to</span>
      {describe(target)}
      <button type="button" className="icon-button small" aria-label="Close comparison" title="Close comparison" onClick={() => historyList.closeComparison()}>
        ×
      </button>
    </div>
  );
}
