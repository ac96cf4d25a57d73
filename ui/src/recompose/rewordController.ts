// The commit message editor of the window: one at a time, on the commit the review shows.
import { useSyncExternalStore } from "react";
import { actionHost } from "../actions/windowHost";
import { historyList } from "../history/list/historyController";
import { editCommitMessage, planCommitMessageEdit } from "../ipc";
import { workspace } from "../store/workspace";
import { openReword, saveReword, type RewordDependencies, type RewordEditor, type RewordFocus } from "./rewordActions";

let editor: RewordEditor | null = null;
const listeners = new Set<() => void>();

function setEditor(next: RewordEditor | null): void {
  editor = next;
  for (const listener of listeners) listener();
}

const dependencies: RewordDependencies = {
  host: actionHost,
  backend: { planCommitMessageEdit, editCommitMessage },
  editor: () => editor,
  setEditor,
  closeReview: () => historyList.closeComparison(),
};

// Another commit, or another repository, closes the editor unsaved.
workspace.subscribe(() => {
  if (editor === null) return;
  const state = workspace.getState();
  if (state.activeRepository?.path !== editor.path || state.selection.selectedCommitId !== editor.commit) setEditor(null);
});

export function useRewordEditor(): RewordEditor | null {
  return useSyncExternalStore(
    (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    () => editor,
    () => editor,
  );
}

/** Selects the commit and opens its message in the editor. */
export function startReword(commit: string, focus: RewordFocus): Promise<void> {
  historyList.selectRow(commit, { shift: false, toggle: false });
  return openReword(dependencies, commit, focus);
}

export const editReword = (change: Partial<Pick<RewordEditor, "title" | "description">>): void => {
  if (editor !== null) setEditor({ ...editor, ...change });
};

export const cancelReword = (): void => setEditor(null);

export const saveRewordEditor = (): Promise<void> => saveReword(dependencies);
