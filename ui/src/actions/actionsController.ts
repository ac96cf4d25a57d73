// The planned commit actions wired to the window: the workspace they change, the backend
// commands they call, the modal questions they ask, the commit menu that starts them and the
// undo and redo keys.
import { useSyncExternalStore } from "react";
import { historyList, historyRowIds } from "../history/list/historyController";
import { DRAFT_ROW_ID, isSyntheticRow } from "../history/list/historyRows";
import {
  executeCherryPick,
  executeCherryPickSelection,
  executeRedoAction,
  executeReset,
  executeRevert,
  executeUndoAction,
  openRepository,
  planCherryPick,
  planCherryPickSelection,
  planReset,
  planRevert,
} from "../ipc";
import type { OpenedRepositoryState } from "../repository/types";
import { operationConsole, workingTree } from "../store/repositoryControllers";
import { workspace } from "../store/workspace";
import type { ActionHost } from "./actionFrame";
import {
  cherryPickCommit,
  cherryPickSelection,
  resetToCommit,
  revertCommit,
  undoOrRedo,
  type CommitActionBackend,
  type CommitActionDependencies,
} from "./commitActions";
import { commitMenuEntries, type CommitMenuAction, type CommitMenuEntry } from "./commitMenu";
import { DialogQueue } from "./dialogQueue";
import { isEditableTarget, undoRedoOf } from "./undoShortcut";

export const actionDialogs = new DialogQueue();

const host: ActionHost = {
  repository: () => workspace.getState().activeRepository,
  pending: () => workspace.getState().command.pending,
  setPending: (pending) => workspace.setPending(pending),
  clearFeedback: () => workspace.clearFeedback(),
  setError: (text) => workspace.setError(text),
  setMessage: (text) => workspace.setMessage(text),
  applyRepository: (snapshot) => workspace.applyActionRepository(snapshot),
  markChanged: () => workspace.invalidate("all"),
  select: (selection) =>
    historyList.selectRow(selection.kind === "draft" ? DRAFT_ROW_ID : selection.id, { shift: false, toggle: false }),
  refreshWorkingTree: () => void workingTree.refresh(true),
  refreshOperationLog: (path) => operationConsole.refreshOperationLog(path),
  reread: async (path) => ((await openRepository({ path })) as OpenedRepositoryState).currentRepository,
};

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

export interface OpenCommitMenu {
  commit: string;
  x: number;
  y: number;
}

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

/**
 * A row's context menu: commit rows open the commit menu, leaving the selection and the
 * comparison as they are. The draft and stash rows have menus of their own (not here yet).
 */
export function openRowMenu(id: string, x: number, y: number): void {
  if (isSyntheticRow(id)) return;
  setMenu({ commit: id, x, y });
}

export const closeCommitMenu = (): void => setMenu(null);

export function commitMenuFor(commit: string): CommitMenuEntry[] {
  const state = workspace.getState();
  return commitMenuEntries({
    commit,
    focusedCommit: state.selection.selectedCommitId,
    selectedCommits: state.selection.selectedCommitIds,
    commitRows: historyRowIds().filter((id) => !isSyntheticRow(id)),
    pending: state.command.pending,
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
      void resetToCommit(dependencies, action.target, action.mode);
      return;
  }
}

/**
 * Ctrl/Cmd+Z and Ctrl/Cmd+Shift+Z for the whole window, seen before any view: consumed outside
 * text fields even when no step may run (no repository, an action pending).
 */
export function installUndoRedoShortcut(target: Window = window): () => void {
  const onKey = (event: KeyboardEvent) => {
    const step = undoRedoOf(event, isEditableTarget(event.target));
    if (step === null) return;
    event.preventDefault();
    event.stopPropagation();
    void undoOrRedo(dependencies, step);
  };
  target.addEventListener("keydown", onKey, true);
  return () => target.removeEventListener("keydown", onKey, true);
}
