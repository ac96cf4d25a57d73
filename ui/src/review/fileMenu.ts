// The right-click menu of a draft file or folder: its entries in order, when each is offered
// and enabled, and where the menu opens.
import type { DraftFile } from "./draftBuckets";

export type FileMenuAction =
  | { kind: "openInIde"; path: string }
  | { kind: "reveal"; path: string }
  | { kind: "ignore"; path: string }
  | { kind: "mergeTool"; path: string }
  | { kind: "resolve"; path: string }
  | { kind: "showInTree"; path: string; folder: boolean }
  | { kind: "untrack"; path: string; folder: boolean };

export interface FileMenuEntry {
  label: string;
  enabled: boolean;
  action: FileMenuAction;
}

export type FileMenuTarget = { kind: "file"; file: DraftFile } | { kind: "folder"; path: string; files: readonly DraftFile[] };

const parentOf = (path: string) => (path.includes("/") ? path.slice(0, path.lastIndexOf("/")) : "");

// A file git tracks and that is not on its way out already.
const untrackable = (file: DraftFile) => !file.entry.untracked && !file.entry.ignored && file.entry.indexStatus !== "D";

/** `canShowInTree`: the repository file browser can show the working tree now. */
export function fileMenuEntries(target: FileMenuTarget, pending: boolean, canShowInTree = false): FileMenuEntry[] {
  if (target.kind === "file") {
    const { file } = target;
    const entries: FileMenuEntry[] = [
      { label: "Open project and go to file", enabled: true, action: { kind: "openInIde", path: file.path } },
      { label: "Open folder", enabled: true, action: { kind: "reveal", path: parentOf(file.path) } },
    ];
    // A deleted file is no longer in the working tree to show.
    if (canShowInTree && file.entry.worktreeStatus !== "D" && file.entry.indexStatus !== "D") {
      entries.push({ label: "Show in repository tree", enabled: true, action: { kind: "showInTree", path: file.path, folder: false } });
    }
    if (file.entry.conflicted) {
      entries.push({ label: "Resolve in the conflict view", enabled: !pending, action: { kind: "resolve", path: file.path } });
      entries.push({ label: "Open merge tool", enabled: !pending, action: { kind: "mergeTool", path: file.path } });
    }
    if (file.path !== ".gitignore") entries.push({ label: "Add to .gitignore", enabled: !pending, action: { kind: "ignore", path: file.path } });
    if (untrackable(file)) entries.push({ label: "Untrack file…", enabled: !pending && !file.entry.conflicted, action: { kind: "untrack", path: file.path, folder: false } });
    return entries;
  }
  const { path, files } = target;
  const entries: FileMenuEntry[] = [{ label: "Go to folder", enabled: true, action: { kind: "reveal", path } }];
  if (canShowInTree) entries.push({ label: "Show in repository tree", enabled: true, action: { kind: "showInTree", path, folder: true } });
  if (path !== ".gitignore") entries.push({ label: "Add folder to .gitignore", enabled: !pending, action: { kind: "ignore", path } });
  if (files.some((file) => !file.entry.untracked && !file.entry.ignored)) {
    entries.push({ label: "Untrack folder…", enabled: !pending && !files.some((file) => file.entry.conflicted), action: { kind: "untrack", path, folder: true } });
  }
  return entries;
}

export const MENU_RIGHT_ROOM = 260;
export const MENU_BOTTOM_ROOM = 72;

/** At the pointer, but never closer than the menu's room to the right and bottom edges. */
export function menuPosition(pointer: { x: number; y: number }, window: { width: number; height: number }): { left: number; top: number } {
  return {
    left: Math.max(0, Math.min(pointer.x, window.width - MENU_RIGHT_ROOM)),
    top: Math.max(0, Math.min(pointer.y, window.height - MENU_BOTTOM_ROOM)),
  };
}
