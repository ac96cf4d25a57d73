// The browser's stores wired to the backend and the page, and the window events other views
// send it.
import { useSyncExternalStore } from "react";
import { createWorktreeDirectory, createWorktreeFile, deleteWorktreeEntry, errorMessage, queryRepositoryFileTree, renameWorktreeEntry } from "../../ipc";
import { windowDialogs } from "../../common/dialog/windowDialogs";
import { workingTree } from "../../store/repositoryControllers";
import { FileBrowserStore, type FileBrowserState } from "./fileBrowserStore";
import { ListModeStore, type ListModeState } from "./listMode";


export const fileBrowser = new FileBrowserStore({
  queryRepositoryFileTree,
  createWorktreeFile,
  createWorktreeDirectory,
  renameWorktreeEntry,
  deleteWorktreeEntry,
  confirm: (question, options) => windowDialogs.confirm(question, options),
  now: () => Date.now(),
  message: errorMessage,
  changed: () => void workingTree.refresh(true),
});

export const listModes = new ListModeStore();

export function useFileBrowser(): FileBrowserState {
  return useSyncExternalStore(fileBrowser.subscribe, fileBrowser.getState, fileBrowser.getState);
}

export function useListModes(): ListModeState {
  return useSyncExternalStore(listModes.subscribe, listModes.getState, listModes.getState);
}
