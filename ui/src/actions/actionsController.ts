// The planned commit actions wired to the window: the workspace they change, the backend
// commands they call, the modal questions they ask, the commit menu that starts them and the
// undo and redo keys.
import { useSyncExternalStore } from "react";
import { headCommitOf, historyList, historyRowIds } from "../history/list/historyController";
import { DRAFT_ROW_ID, isSyntheticRow, STASH_ROW_PREFIX } from "../history/list/historyRows";
import {
  applyStash,
  createStash,
  deleteStash,
  executeCherryPick,
  executeCherryPickSelection,
  executeFastForward,
  executeMerge,
  executeMergeIntoBranch,
  executeRebase,
  executeRebaseBranch,
  executeRebaseSelection,
  executeRedoAction,
  executeReset,
  executeRevert,
  executeUndoAction,
  moveWorktreeChanges,
  planCherryPick,
  planCherryPickSelection,
  planFastForward,
  planMerge,
  planMergeIntoBranch,
  planRebase,
  planRebaseBranch,
  planRebaseSelection,
  planReset,
  planRevert,
  popStash,
  renameStash as renameStashCommand,
} from "../ipc";
import type { StashEntry } from "../history/types";
import { changeStash, renameStash, stashChanges, type StashActionDependencies, type StashBackend } from "../stashes/stashActions";
import { replaceShownStashes } from "../stashes/shownStashes";
import { workspace } from "../store/workspace";
import {
  cherryPickCommit,
  cherryPickSelection,
  resetToCommit,
  revertCommit,
  undoOrRedo,
  type CommitActionBackend,
  type CommitActionDependencies,
} from "./commitActions";
import {
  commitMenuEntries,
  draftMenuEntries,
  reflogMenuEntries,
  stashMenuEntries,
  type CommitMenuAction,
  type CommitMenuEntry,
  type MergeSource,
} from "./commitMenu";
import { actionDialogs, actionHost } from "./windowHost";
import { referenceMenuEntries } from "../sidebar/referenceMenus";
import { listedTagsOn, runReferenceMenuAction } from "../sidebar/referenceController";
import { referenceHosting } from "../hosting/pulls/referenceHosting";
import type { ReferenceEntry } from "../ipc/generated/commandResults";
import type { EditorPlacement } from "../sidebar/referenceEditors";
import { readPinnedBranches } from "../preferences/preferences";

export { actionDialogs };
import { closePreview, fastForwardTo, mergeNow, mergePreviewed, previewMerge, type MergeActionBackend, type MergeActionDependencies } from "./mergeActions";
import { MergePreviewStore } from "./mergePreviewStore";
import { rebaseBranchOnto, rebaseSelectedOnto, type RebaseActionBackend, type RebaseActionDependencies } from "./rebaseActions";
import { commitSource } from "../worktrees/creationSources";
import { createWorktreeAt, createWorktreeForBranch, listedWorktreeBranches, listedWorktrees } from "../worktrees/worktreeController";
import { moveChangesToWorktree, moveDestinations, type MoveChangesDependencies } from "../worktrees/moveChanges";
import { fileActions } from "../review/reviewController";
import { beginRecompose, dropFromMenu, editDuringRebase, isRecomposing, squashFromMenu } from "../recompose/recomposeController";
import { openRebasePlan } from "../rebasePlan/rebasePlanController";
import { startReword } from "../recompose/rewordController";
import { openPullRequestForm } from "../hosting/pulls/pullRequestOpeners";
import { hostingRepositoryOfRemotes } from "../ipc/hostingUrls";

const host = actionHost;

const backend: CommitActionBackend = {
  planReset,
  executeReset,
  planRevert,
  executeRevert,
  planCherryPick,
  executeCherryPick,
  planCherryPickSelection,
  executeCherryPickSelection,
  undo: executeUndoAction,
  redo: executeRedoAction,
};

const dependencies: CommitActionDependencies = { host, backend, dialogs: actionDialogs };

const mergeBackend: MergeActionBackend = {
  planFastForward,
  executeFastForward,
  planMerge,
  executeMerge,
  planMergeIntoBranch,
  executeMergeIntoBranch,
};

export const mergePreview = new MergePreviewStore();

/** Closes the review (the draft, a comparison) and forgets the selected stash. */
export const clearReview = (): void => workspace.select({ kind: "reviewContextCleared" });

const mergeDependencies: MergeActionDependencies = { host, backend: mergeBackend, dialogs: actionDialogs, preview: mergePreview, clearReview };

// Any other selection closes the preview; the one it was opened on keeps it.
let previewSelection: unknown = null;
mergePreview.subscribe(() => {
  previewSelection = mergePreview.current() ? workspace.getState().selection : null;
});
workspace.subscribe(() => {
  const state = workspace.getState();
  const preview = mergePreview.current();
  if (!preview) return;
  if (state.activeRepository?.path !== preview.path || (previewSelection !== null && state.selection !== previewSelection)) mergePreview.close();
});

const rebaseBackend: RebaseActionBackend = {
  planRebase,
  executeRebase,
  planRebaseBranch,
  executeRebaseBranch,
  planRebaseSelection,
  executeRebaseSelection,
};

const rebaseDependencies: RebaseActionDependencies = {
  host,
  backend: rebaseBackend,
  dialogs: actionDialogs,
  closeMergePreview: () => mergePreview.close(),
  clearReview,
};

/** The preview pane's merge button. */
export const mergeShownPreview = (): Promise<void> => mergePreviewed(mergeDependencies);

/** The preview pane's close button. */
export const closeMergePreview = (): void => closePreview(mergeDependencies);

const stashBackend: StashBackend = { applyStash, popStash, deleteStash, renameStash: renameStashCommand, createStash };

const stashDependencies: StashActionDependencies = {
  host,
  backend: stashBackend,
  dialogs: actionDialogs,
  showStashes: replaceShownStashes,
};

const moveChangesDependencies: MoveChangesDependencies = { host, dialogs: actionDialogs, moveWorktreeChanges };

/** The other worktrees of the shown one, as the sidebar last listed them. */
function draftMoveDestinations() {
  const repository = workspace.getState().activeRepository;
  if (!repository) return [];
  return moveDestinations(listedWorktrees(repository.path), repository.worktreePath ?? repository.path);
}

/** What a menu is opened on: a commit of the graph, a lost commit, a stash or the draft row. */
export type MenuTarget =
  | { kind: "commit"; commit: string }
  | { kind: "reflog"; commit: string }
  | { kind: "stash"; stash: StashEntry }
  | { kind: "draft" }
  | { kind: "reference"; entry: ReferenceEntry; placement: EditorPlacement };

export type OpenCommitMenu = MenuTarget & { x: number; y: number };

export const menuKey = (menu: OpenCommitMenu): string => {
  const what =
    menu.kind === "stash" ? menu.stash.commit : menu.kind === "draft" ? "draft" : menu.kind === "reference" ? menu.entry.fullName : menu.commit;
  return `${menu.kind}:${what}:${menu.x}:${menu.y}`;
};

let openMenu: OpenCommitMenu | null = null;
const menuListeners = new Set<() => void>();

function setMenu(menu: OpenCommitMenu | null): void {
  openMenu = menu;
  for (const listener of menuListeners) listener();
}

const subscribeMenu = (listener: () => void) => {
  menuListeners.add(listener);
  return () => menuListeners.delete(listener);
};

export function useCommitMenu(): OpenCommitMenu | null {
  return useSyncExternalStore(subscribeMenu, () => openMenu, () => openMenu);
}

let rowStashes: readonly StashEntry[] = [];

/** The stashes the graph shows, so a stash row's menu finds its entry. */
export function setMenuStashes(stashes: readonly StashEntry[]): void {
  rowStashes = stashes;
}

/**
 * A row's context menu, leaving the selection and the comparison as they are: the commit menu,
 * the draft row's menu or the stash menu.
 */
export function openRowMenu(id: string, x: number, y: number): void {
  if (id === DRAFT_ROW_ID) {
    setMenu({ kind: "draft", x, y });
    return;
  }
  if (isSyntheticRow(id)) {
    const stash = rowStashes.find((entry) => STASH_ROW_PREFIX + entry.commit === id);
    if (stash) setMenu({ kind: "stash", stash, x, y });
    return;
  }
  setMenu({ kind: "commit", commit: id, x, y });
}

export const openMenuAt = (target: MenuTarget, x: number, y: number): void => setMenu({ ...target, x, y });

export const closeCommitMenu = (): void => setMenu(null);

export function menuEntriesFor(target: MenuTarget): CommitMenuEntry[] {
  const pending = workspace.getState().command.pending;
  switch (target.kind) {
    case "commit":
      return commitMenuFor(target.commit);
    case "reflog":
      return reflogMenuEntries(target.commit, pending);
    case "stash":
      return stashMenuEntries(target.stash, pending);
    case "draft":
      return draftMenuEntries(pending, headCommitOf(workspace.getState().activeRepository), draftMoveDestinations());
    case "reference":
      return referenceMenuFor(target.entry, target.placement);
  }
}

function referenceMenuFor(entry: ReferenceEntry, placement: EditorPlacement): CommitMenuEntry[] {
  const state = workspace.getState();
  const head = state.activeRepository?.head;
  return referenceMenuEntries({
    entry,
    placement,
    headBranch: head?.kind === "branch" ? head.name : null,
    selectedCommit: state.selection.selectedCommitId,
    selectedCommits: selectedInRowOrder(state.selection.selectedCommitIds),
    pinned: readPinnedBranches()[state.activeRepository?.path ?? ""] ?? [],
    pending: state.command.pending,
    remotes: state.activeRepository?.remotes.map((remote) => remote.name) ?? [],
    worktreeBranches: listedWorktreeBranches(state.activeRepository?.path ?? null),
    tagsOnCommit: entry.kind === "tag" ? listedTagsOn(state.activeRepository?.path ?? "", entry.peeledTarget ?? entry.target) : 0,
    hosting: referenceHosting(entry, state.activeRepository?.remotes ?? []),
    githubRepository: hostingRepositoryOfRemotes(state.activeRepository?.remotes ?? [], "github") ?? null,
  });
}

/** The selected commit rows in the order the list shows them. */
const selectedInRowOrder = (selected: ReadonlySet<string>): string[] => historyRowIds().filter((id) => selected.has(id) && !isSyntheticRow(id));

/** Scrolls the stash's graph row into view and selects it. */
export function goToStash(stash: StashEntry): void {
  historyList.selectRow(STASH_ROW_PREFIX + stash.commit, { shift: false, toggle: false }, true);
}

/** The row's first local branch, else its first remote branch. */
function mergeSourceOf(commit: string): MergeSource | null {
  const references = historyList.getState().commits.find((entry) => entry.id === commit)?.references ?? [];
  const local = references.find((reference) => reference.kind === "branch");
  if (local) return { name: local.name, local: true };
  const remote = references.find((reference) => reference.kind === "remote");
  return remote ? { name: remote.name, local: false } : null;
}

export function commitMenuFor(commit: string): CommitMenuEntry[] {
  const state = workspace.getState();
  const head = state.activeRepository?.head;
  return commitMenuEntries({
    commit,
    mergeSource: mergeSourceOf(commit),
    checkedOutBranch: head?.kind === "branch" ? head.name : null,
    headCommit: headCommitOf(state.activeRepository),
    focusedCommit: state.selection.selectedCommitId,
    selectedCommits: state.selection.selectedCommitIds,
    commitRows: historyRowIds().filter((id) => !isSyntheticRow(id)),
    pending: state.command.pending,
    recomposing: isRecomposing(),
  });
}

export function runCommitMenuAction(action: CommitMenuAction): void {
  closeCommitMenu();
  switch (action.kind) {
    case "compare":
      historyList.compareWith(action.target);
      return;
    case "cherryPick":
      void cherryPickCommit(dependencies, action.commit);
      return;
    case "cherryPickSelection":
      void cherryPickSelection(dependencies, action.commits);
      return;
    case "revert":
      void revertCommit(dependencies, action.commit);
      return;
    case "reset":
      void resetToCommit(dependencies, action.target, action.mode, action.label);
      return;
    case "fastForward":
      void fastForwardTo(mergeDependencies, action.target, action.label);
      return;
    case "merge":
      void mergeNow(mergeDependencies, action.request, action.mode);
      return;
    case "mergePreview":
      void previewMerge(mergeDependencies, action.request);
      return;
    case "rebaseBranch":
      void rebaseBranchOnto(rebaseDependencies, action.branch, action.target);
      return;
    case "rebaseSelection":
      void rebaseSelectedOnto(rebaseDependencies, action.commits, action.target);
      return;
    case "goToStash":
      goToStash(action.stash);
      return;
    case "changeStash":
      void changeStash(stashDependencies, action.change, action.stash);
      return;
    case "renameStash":
      void renameStash(stashDependencies, action.stash);
      return;
    case "stashChanges":
      void stashChanges(stashDependencies);
      return;
    case "discardAllChanges":
      void fileActions.discardAll();
      return;
    case "moveChangesToWorktree":
      void moveChangesToWorktree(moveChangesDependencies, action.destination);
      return;
    case "createWorktreeAtCommit":
      createWorktreeAt(commitSource(action.commit));
      return;
    case "createWorktreeForBranch":
      createWorktreeForBranch(action.branch, action.remote);
      return;
    case "createPullRequest":
      openPullRequestForm(action.branch);
      return;
    case "recompose":
      void beginRecompose(action.branch, action.tip);
      return;
    case "editRebasePlan":
      void openRebasePlan(action.branch, action.tip);
      return;
    case "dropCommit":
      void dropFromMenu(action.commit);
      return;
    case "squashSelection":
      void squashFromMenu(action.commits);
      return;
    case "editDuringRebase":
      void editDuringRebase(action.commit);
      return;
    case "rewordCommit":
      void startReword(action.commit, "title");
      return;
    default:
      runReferenceMenuAction(action);
  }
}

/** Undoes or redoes the newest local action of the active repository (the window's Ctrl/Cmd+Z). */
export function undoOrRedoLocalAction(step: "undo" | "redo"): Promise<void> {
  return undoOrRedo(dependencies, step);
}
