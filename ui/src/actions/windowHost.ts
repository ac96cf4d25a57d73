// The window's workspace as the action flows see it, and the queue of their modal questions;
// shared by the commit, stash, branch and tag actions.
import { historyList } from "../history/list/historyController";
import { DRAFT_ROW_ID } from "../history/list/historyRows";
import { openRepository } from "../ipc";
import { operationConsole, workingTree } from "../store/repositoryControllers";
import { workspace } from "../store/workspace";
import type { ActionHost } from "./actionFrame";
import { windowDialogs } from "../common/dialog/windowDialogs";

export const actionDialogs = windowDialogs;

export const actionHost: ActionHost = {
  repository: () => workspace.getState().activeRepository,
  pending: () => workspace.getState().command.pending,
  setPending: (pending) => workspace.setPending(pending),
  clearFeedback: () => workspace.clearFeedback(),
  setError: (text, extras) => workspace.setError(text, extras),
  setMessage: (text) => workspace.setMessage(text),
  applyRepository: (snapshot) => workspace.applyActionRepository(snapshot),
  markChanged: () => workspace.invalidate("all"),
  select: (selection) =>
    historyList.selectRow(selection.kind === "draft" ? DRAFT_ROW_ID : selection.id, { shift: false, toggle: false }),
  refreshWorkingTree: () => void workingTree.refreshQuietly(),
  refreshOperationLog: (path) => operationConsole.refreshOperationLog(path),
  reread: async (path) => (await openRepository({ path })).currentRepository,
};

