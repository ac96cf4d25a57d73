// The two sides of the draft review, built from the working-tree groups: what is staged, and
// what is not (conflicts first, then changes, then untracked files), with each side's folder
// tree and its counts.
import { changeGroups, statusLetter, type ChangeGroup } from "../refresh/workingTreeModel";
import type { WorkingTreeStatusEntry } from "../repository/types";

export type DraftSide = "unstaged" | "staged";

/** One row of a side: the entry and the group it was taken from (which decides its letter). */
export interface DraftFile {
  path: string;
  entry: WorkingTreeStatusEntry;
  group: ChangeGroup["title"];
}

export interface DraftBuckets {
  staged: DraftFile[];
  unstaged: DraftFile[];
  /** Distinct paths over both sides. */
  changedFiles: number;
}

const UNSTAGED_GROUPS: readonly ChangeGroup["title"][] = ["Conflicts", "Unstaged changes", "Untracked files"];

export function draftBuckets(entries: readonly WorkingTreeStatusEntry[]): DraftBuckets {
  const groups = changeGroups(entries);
  const take = (title: ChangeGroup["title"]) => (groups.find((group) => group.title === title)?.entries ?? []).map((entry) => ({ path: entry.path, entry, group: title }));
  const staged = take("Staged changes");
  const unstaged: DraftFile[] = [];
  const seen = new Set<string>();
  for (const title of UNSTAGED_GROUPS) {
    for (const file of take(title)) {
      if (seen.has(file.path)) continue;
      seen.add(file.path);
      unstaged.push(file);
    }
  }
  return { staged, unstaged, changedFiles: new Set([...staged, ...unstaged].map((file) => file.path)).size };
}

export const letterOf = (file: DraftFile): string => statusLetter(file.entry, file.group);

/** A path lies under a folder when it is the folder or begins with the folder and "/". */
export const isUnder = (path: string, folder: string): boolean => path === folder || path.startsWith(`${folder}/`);

export interface FolderNode {
  kind: "folder";
  path: string;
  name: string;
  folders: FolderNode[];
  files: DraftFile[];
}

export interface SectionModel {
  byPath: ReadonlyMap<string, DraftFile>;
  tree: FolderNode;
  discardable: number;
  conflicted: number;
}

const byName = (left: { name: string }, right: { name: string }) => (left.name < right.name ? -1 : left.name > right.name ? 1 : 0);
export const baseName = (path: string): string => path.slice(path.lastIndexOf("/") + 1);

export function sectionModel(files: readonly DraftFile[]): SectionModel {
  const root: FolderNode = { kind: "folder", path: "", name: "", folders: [], files: [] };
  for (const file of files) {
    const parts = file.path.split("/");
    let folder = root;
    for (const part of parts.slice(0, -1)) {
      const path = folder.path === "" ? part : `${folder.path}/${part}`;
      let next = folder.folders.find((candidate) => candidate.name === part);
      if (!next) {
        next = { kind: "folder", path, name: part, folders: [], files: [] };
        folder.folders.push(next);
      }
      folder = next;
    }
    folder.files.push(file);
  }
  const sort = (folder: FolderNode) => {
    folder.folders.sort(byName);
    folder.files.sort((left, right) => byName({ name: baseName(left.path) }, { name: baseName(right.path) }));
    folder.folders.forEach(sort);
  };
  sort(root);
  const conflicted = files.filter((file) => file.entry.conflicted).length;
  return { byPath: new Map(files.map((file) => [file.path, file])), tree: root, discardable: files.length - conflicted, conflicted };
}

export type SectionRow = { kind: "folder"; folder: FolderNode; depth: number; open: boolean } | { kind: "file"; file: DraftFile; depth: number };

/** The rows a side shows: its tree with the closed folders folded, or its files by path. */
export function sectionRows(model: SectionModel, view: "tree" | "list", closed: ReadonlySet<string>): SectionRow[] {
  if (view === "list") {
    return [...model.byPath.values()].sort((left, right) => (left.path < right.path ? -1 : left.path > right.path ? 1 : 0)).map((file) => ({ kind: "file", file, depth: 0 }));
  }
  const rows: SectionRow[] = [];
  const walk = (folder: FolderNode, depth: number) => {
    for (const child of folder.folders) {
      const open = !closed.has(child.path);
      rows.push({ kind: "folder", folder: child, depth, open });
      if (open) walk(child, depth + 1);
    }
    for (const file of folder.files) rows.push({ kind: "file", file, depth });
  };
  walk(model.tree, 0);
  return rows;
}

/** The files of a folder and all its subfolders. */
export function filesUnder(folder: FolderNode): DraftFile[] {
  return [...folder.files, ...folder.folders.flatMap(filesUnder)];
}

/** Closed folders that hold the path are opened again, so a selected file stays visible. */
export function openFoldersOf(closed: ReadonlySet<string>, path: string): ReadonlySet<string> {
  const holding = [...closed].filter((folder) => path !== folder && isUnder(path, folder));
  if (holding.length === 0) return closed;
  const next = new Set(closed);
  for (const folder of holding) next.delete(folder);
  return next;
}

export interface LineStats {
  additions: number | null;
  deletions: number | null;
}

const total = (values: readonly (number | null | undefined)[]): number | null =>
  values.some((value) => typeof value !== "number") ? null : values.reduce<number>((sum, value) => sum + (value as number), 0);

/** A file's counts on its side: unknown when the status reader did not count it. */
export function fileStats(file: DraftFile, side: DraftSide): LineStats {
  return side === "staged"
    ? { additions: file.entry.stagedAdditions ?? null, deletions: file.entry.stagedDeletions ?? null }
    : { additions: file.entry.unstagedAdditions ?? null, deletions: file.entry.unstagedDeletions ?? null };
}

/** Both sides summed; unknown when any file's count is. */
export function draftStats(buckets: DraftBuckets): LineStats {
  const all = [...buckets.unstaged.map((file) => fileStats(file, "unstaged")), ...buckets.staged.map((file) => fileStats(file, "staged"))];
  return { additions: total(all.map((stats) => stats.additions)), deletions: total(all.map((stats) => stats.deletions)) };
}

export const changedFilesText = (count: number): string => `${count} changed ${count === 1 ? "file" : "files"}`;
