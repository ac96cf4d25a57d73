// The draft review wired to the window: the composer, the file actions and the review overlay
// with the backend's commands, the working-tree runner and the workspace they change.
import { useSyncExternalStore } from "react";
import { historyList } from "../history/list/historyController";
import {
  addWorkingTreePathToGitignore,
  applyConflictResolution,
  applyWorkingTreeHunk,
  applyWorkingTreeLine,
  editWorkingTreeLine,
  mergeWorkingTreeLineWithNext,
  mergeWorkingTreeLineWithPrevious,
  moveWorkingTreeLine,
  splitWorkingTreeLine,
  commitWorkingTree,
  createStagedStash,
  createUnstagedStash,
  discardAllWorkingTreeChanges,
  discardWorkingTreePath,
  planWorkingTreeDiscard,
  loadWorktreeImagePreview,
  openMergeTool,
  queryCommitDetails,
  queryConflictResolution,
  queryCommitFilePatch,
  queryCompareDiffDetails,
  queryCompareFilePatch,
  queryStashDetails,
  queryStashFilePatch,
  queryWorkingTreeFilePatch,
  stageAllWorkingTreeChanges,
  stageWorkingTreePaths,
  unstageWorkingTreePaths,
  untrackWorkingTreePaths,
} from "../ipc";
import { windowDialogs } from "../common/dialog/windowDialogs";
import { isDirty } from "../refresh/workingTreeModel";
import { operationConsole, workingTree } from "../store/repositoryControllers";
import { workspace } from "../store/workspace";
import { ComposerStore, type ComposerState } from "./composerStore";
import { ConflictStore, type ConflictViewState } from "./conflict/conflictStore";
import { createDiffActions } from "./diff/diffActions";
import { createFileActions } from "./fileActions";
import { confirmedStaging } from "./optimisticStaging";
import { OptimisticCommits, type PendingCommit } from "./optimisticCommit";
import { CommitReviewStore, type CommitReviewState } from "./commitReviewStore";
import { ReviewDiffStore, type ReviewDiffState } from "./reviewDiffStore";

export const optimisticCommits = new OptimisticCommits();

// The stash list is read again rather than replaced in place: its owner reads it by scope.
const replaceStashes = () => workspace.invalidate("stashes");

export const composer = new ComposerStore(
  { commitWorkingTree, createStagedStash, queryCommitDetails },
  {
    repository: () => workspace.getState().activeRepository,
    setMutationPending: (pending) => workingTree.setMutationPending(pending),
    beginOptimisticCommit: (path, subject, parentId) => optimisticCommits.begin(path, subject, parentId),
    resolveOptimisticCommit: (path, commit) => optimisticCommits.resolve(path, commit, workspace.getState().invalidation.history),
    cancelOptimisticCommit: (path) => optimisticCommits.cancel(path),
    setHeadCommit: (commit) => {
      const repository = workspace.getState().activeRepository;
      if (!repository || repository.head.kind === "unborn") return;
      workspace.applyActionRepository({ ...repository, head: { ...repository.head, commit } });
    },
    markChanged: () => workspace.invalidate("all"),
    refreshWorkingTree: (wait) => (wait ? workingTree.refresh(false) : Promise.resolve(void workingTree.refresh(false))),
    refreshOperationLog: (path) => operationConsole.refreshOperationLog(path),
    replaceStashes,
  },
);

export const reviewDiff = new ReviewDiffStore({
  queryWorkingTreeFilePatch,
  queryCommitFilePatch,
  queryCompareFilePatch,
  queryStashFilePatch,
  loadWorktreeImagePreview,
  createUrl: (blob) => URL.createObjectURL(blob),
  revokeUrl: (url) => URL.revokeObjectURL(url),
});

export const commitReview = new CommitReviewStore({
  queryCommitDetails,
  queryCompareDiffDetails,
  queryStashDetails,
  setTimer: (run, ms) => window.setTimeout(run, ms),
  clearTimer: (timer) => window.clearTimeout(timer as number),
});

export function useCommitReview(): CommitReviewState {
  return useSyncExternalStore(commitReview.subscribe, commitReview.getState, commitReview.getState);
}

const plainFileActions = createFileActions(
  {
    stageWorkingTreePaths,
    stageAllWorkingTreeChanges,
    unstageWorkingTreePaths,
    planWorkingTreeDiscard,
    discardWorkingTreePath,
    discardAllWorkingTreeChanges,
    untrackWorkingTreePaths,
    addWorkingTreePathToGitignore,
    createUnstagedStash,
    openMergeTool,
  },

  {
    repositoryPath: () => workspace.getState().activeRepository?.path ?? null,
    runMutation: (action, onSuccess) => workingTree.runMutation(action, onSuccess),
    applyConfirmedStaging: (paths, staged) => workingTree.replaceEntriesOptimistically((entries) => confirmedStaging(entries, paths, staged)),
    confirm: (text, options) => windowDialogs.confirm(text, options),
    shownFile: () => reviewDiff.shownFile(),
    closeReview: () => reviewDiff.close(),
    replaceStashes,
    markChanged: () => workspace.invalidate("all"),
  },
);

/**
 * The file actions with staging routed through the conflict resolutions while an operation is
 * recovered: conflicted paths are written from their planned blocks before they are staged, and
 * unstaging a planned resolution takes it back.
 */
export const fileActions: typeof plainFileActions = {
  ...plainFileActions,
  stagePaths: async (paths, options) => {
    const conflicted = conflicts.conflictedAmong(paths);
    if (conflicted.length === 0) return plainFileActions.stagePaths(paths, options);
    await conflicts.stageConflicted(conflicted, paths);
    return null;
  },
  unstagePaths: async (paths, options) => {
    const rest = conflicts.takeBack(paths);
    return rest.length === 0 ? null : plainFileActions.unstagePaths(rest, options);
  },
};

export const diffActions = createDiffActions(
  {
    queryWorkingTreeFilePatch,
    applyWorkingTreeHunk,
    applyWorkingTreeLine,
    editWorkingTreeLine,
    splitWorkingTreeLine,
    mergeWorkingTreeLineWithPrevious,
    mergeWorkingTreeLineWithNext,
    moveWorkingTreeLine,
  },
  {
    repositoryPath: () => workspace.getState().activeRepository?.path ?? null,
    runMutation: (action) => workingTree.runMutation(action),
    confirm: (text, options) => windowDialogs.confirm(text, options),
    reload: () => void reviewDiff.reload(),
    close: () => reviewDiff.close(),
  },
);

export const conflicts = new ConflictStore(
  { queryConflictResolution, applyConflictResolution },
  {
    repositoryPath: () => workspace.getState().activeRepository?.path ?? null,
    stage: async (paths) => {
      const path = workspace.getState().activeRepository?.path;
      if (!path) return;
      let failure: unknown = null;
      await workingTree.runMutation(async () => {
        try {
          await stageWorkingTreePaths({ path, paths });
        } catch (error) {
          failure = error;
          throw error;
        }
      });
      if (failure !== null) throw failure;
    },
    showStaged: (filePath) => {
      if (reviewDiff.shownFile()?.path === filePath) void reviewDiff.open({ path: filePath, staged: true });
    },
    refreshWorkingTree: () => void workingTree.refresh(false),
    reportError: (text) => workspace.setError(text),
    stagedPaths: () => {
      const tree = workingTree.getState();
      return tree.path === workspace.getState().activeRepository?.path ? tree.entries.filter((entry) => entry.staged && !entry.conflicted).map((entry) => entry.path) : [];
    },
    openConflicted: () => {
      const file = reviewDiff.getState().file;
      return file && !file.source && (file.conflicted ?? false) ? file.path : null;
    },
    showUnstaged: (filePath) => {
      if (reviewDiff.shownFile()?.path === filePath) void reviewDiff.open({ path: filePath, staged: false, conflicted: true });
    },
  },
);

export function useConflicts(): ConflictViewState {
  return useSyncExternalStore(conflicts.subscribe, conflicts.getState, conflicts.getState);
}

// The composer and the overlay follow the active repository from the start, so the message
// typed for one tab is kept while another is shown.
const follow = () => {
  const path = workspace.getState().activeRepository?.path ?? null;
  composer.setActiveRepository(path);
  if (path !== reviewDiff.repository()) conflicts.reset();
  reviewDiff.setRepository(path);
};
workspace.subscribe(follow);
follow();

/** A history load of `version` ended: a created commit that it holds is selected (from the draft). */
export function historyLoadSettled(path: string, version: number): void {
  const history = historyList.getState();
  if (history.path !== path || history.loading) return;
  const created = optimisticCommits.historyLoaded(
    path,
    version,
    history.commits.map((commit) => commit.id),
  );
  if (created === null || !workspace.getState().selection.draftSelected || isDirty(workingTree.getState().entries)) return;
  historyList.selectRow(created, { shift: false, toggle: false }, true);
}

export function useComposer(): ComposerState {
  return useSyncExternalStore(composer.subscribe, composer.getState, composer.getState);
}

export function useReviewDiff(): ReviewDiffState {
  return useSyncExternalStore(reviewDiff.subscribe, reviewDiff.getState, reviewDiff.getState);
}

export function useOptimisticCommit(path: string): PendingCommit | null {
  const read = () => optimisticCommits.get(path);
  return useSyncExternalStore(optimisticCommits.subscribe, read, read);
}
