// The browser's tree: each file's shown state (the draft's status wins over the listing's),
// folders before files at every level, folder tones, and every file in one order where each
// folder's files lie side by side, so a filter is one pass over a list and a folder's matches
// are counted without walking it.
import type { FileTreeEntry, FileTreeEntryState } from "../../ipc/generated/commandResults";

export const PAGE_SIZE = 200;

export interface BrowserFile {
  path: string;
  name: string;
  state: FileTreeEntryState;
  /** The status letters the draft gives the file, if it is changed there. */
  draft: readonly string[];
}

export type FolderTone = "green" | "amber" | "ignored";

export interface BrowserFolder {
  path: string;
  name: string;
  folders: BrowserFolder[];
  files: BrowserFile[];
  empty: boolean;
  tone: FolderTone | null;
  /**
   * Where the folder's files lie in the tree's file order (each level's folders, then its own
   * files): everything below it in [first, end), its own files from `own`.
   */
  first: number;
  own: number;
  end: number;
}

/** The top folder, with every file in the tree's order and the folders that hold nothing. */
export interface BrowserTree extends BrowserFolder {
  order: readonly BrowserFile[];
  emptyFolders: readonly BrowserFolder[];
}

const STATE_LABELS: Record<FileTreeEntryState, string> = { added: "New", deleted: "Deleted", ignored: "Ignored", modified: "Changed", clean: "Tracked" };

export const stateLabel = (state: FileTreeEntryState): string => STATE_LABELS[state];
export const fileTitle = (file: BrowserFile): string => `${stateLabel(file.state)}: ${file.path}`;

export const nameOf = (path: string): string => path.slice(path.lastIndexOf("/") + 1);
export const parentOf = (path: string): string => (path.includes("/") ? path.slice(0, path.lastIndexOf("/")) : "");
export const isUnder = (path: string, folder: string): boolean => folder === "" || path === folder || path.startsWith(`${folder}/`);

/** Every folder a path lies in, outermost first. */
export function ancestorsOf(path: string): string[] {
  const parts = path.split("/");
  return parts.slice(0, -1).map((_, index) => parts.slice(0, index + 1).join("/"));
}

// New to the repository: added to the index, or not tracked yet.
const ADDED_LETTERS = new Set(["A", "?"]);

/** A file's shown state: "added" or "deleted" when the draft says so, "modified" for any other draft status, else its own. */
export function shownState(entry: FileTreeEntry, draft: readonly string[]): FileTreeEntryState {
  if (draft.length === 0) return entry.state;
  if (draft.some((letter) => ADDED_LETTERS.has(letter))) return "added";
  if (draft.every((letter) => letter === "D")) return "deleted";
  return "modified";
}

const NO_LETTERS: readonly string[] = [];

export function browserFiles(entries: readonly FileTreeEntry[], draftLetters: ReadonlyMap<string, readonly string[]>): BrowserFile[] {
  const files = new Array<BrowserFile>(entries.length);
  for (let index = 0; index < entries.length; index += 1) {
    const entry = entries[index];
    const draft = draftLetters.size === 0 ? NO_LETTERS : (draftLetters.get(entry.path) ?? NO_LETTERS);
    files[index] = { path: entry.path, name: nameOf(entry.path), state: shownState(entry, draft), draft };
  }
  return files;
}

const byName = (left: { name: string }, right: { name: string }) => (left.name < right.name ? -1 : left.name > right.name ? 1 : 0);
const byPath = (left: { path: string }, right: { path: string }) => (left.path < right.path ? -1 : left.path > right.path ? 1 : 0);

function sortedBy<T>(items: T[], order: (left: T, right: T) => number): void {
  for (let index = 1; index < items.length; index += 1) {
    if (order(items[index - 1], items[index]) > 0) {
      items.sort(order);
      return;
    }
  }
}

interface Summary {
  files: number;
  ignored: number;
  changed: number;
  added: number;
}

function toneOf(summary: Summary): FolderTone | null {
  if (summary.changed > 0) return summary.added === summary.changed ? "green" : "amber";
  if (summary.files > 0 && summary.ignored === summary.files) return "ignored";
  return null;
}

const newFolder = (path: string): BrowserFolder => ({ path, name: nameOf(path), folders: [], files: [], empty: false, tone: null, first: 0, own: 0, end: 0 });

/** The tree of the given files and of folders made here that hold no file yet. */
export function buildTree(files: readonly BrowserFile[], createdFolders: Iterable<string>): BrowserTree {
  const root: BrowserFolder = newFolder("");
  const folders = new Map<string, BrowserFolder>([["", root]]);
  const folderAt = (path: string): BrowserFolder => {
    const known = folders.get(path);
    if (known) return known;
    const folder = newFolder(path);
    folders.set(path, folder);
    folderAt(parentOf(path)).folders.push(folder);
    return folder;
  };
  // The listing comes in path order, so a file's folder is most often the one before's.
  let lastFolder = root;
  for (const file of files) {
    const cut = file.path.lastIndexOf("/");
    const folderPath = cut < 0 ? "" : file.path.slice(0, cut);
    if (folderPath !== lastFolder.path) lastFolder = folderAt(folderPath);
    lastFolder.files.push(file);
  }
  for (const folder of createdFolders) if (folder !== "") folderAt(folder);

  const order: BrowserFile[] = [];
  const emptyFolders: BrowserFolder[] = [];
  const finish = (folder: BrowserFolder): Summary => {
    sortedBy(folder.folders, byName);
    sortedBy(folder.files, byPath);
    folder.empty = folder.folders.length === 0 && folder.files.length === 0;
    if (folder.empty) emptyFolders.push(folder);
    folder.first = order.length;
    const summary: Summary = { files: 0, ignored: 0, changed: 0, added: 0 };
    for (const child of folder.folders) {
      const below = finish(child);
      summary.files += below.files;
      summary.ignored += below.ignored;
      summary.changed += below.changed;
      summary.added += below.added;
    }
    folder.own = order.length;
    for (const file of folder.files) {
      order.push(file);
      summary.files += 1;
      if (file.state === "ignored") summary.ignored += 1;
      if (file.draft.length > 0) {
        summary.changed += 1;
        if (file.draft.every((letter) => ADDED_LETTERS.has(letter))) summary.added += 1;
      }
    }
    folder.end = order.length;
    folder.tone = toneOf(summary);
    return summary;
  };
  finish(root);
  return Object.assign(root, { order, emptyFolders });
}

export type EntryKind = "file" | "folder";

export type BrowserRow =
  | { kind: "folder"; folder: BrowserFolder; depth: number; open: boolean }
  | { kind: "file"; file: BrowserFile; depth: number }
  | { kind: "create"; folder: string; entry: EntryKind; depth: number }
  | { kind: "more"; folder: string; remaining: number; depth: number };

export const moreText = (remaining: number): string => `Show more files and folders (${remaining} remaining)`;

/** The entries left after deleting one, with everything below a deleted folder. */
export const withoutEntry = <T extends { path: string }>(items: readonly T[], path: string): T[] => items.filter((item) => item.path !== path && !item.path.startsWith(`${path}/`));
