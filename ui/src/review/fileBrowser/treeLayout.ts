// The rows of the tree for its open folders, with at most a page of folders and a page of
// files per level, laid out without being made: each open folder's level is measured once (how
// many rows it takes), and only the rows asked for, the drawn window, are made. A filter that
// opens every folder of 100,000 files so costs what its folders cost, not one object per row.
import { isUnder, parentOf, type BrowserFolder, type BrowserRow, type BrowserTree, type EntryKind } from "./fileTree";
import type { ShownFiles } from "./shownFiles";

export interface RowOptions {
  isOpen(folder: string): boolean;
  /** How many folders and how many files the level shows (a page at first). */
  limitOf(folder: string): number;
  /** The file under review: it and the folders holding it always show. */
  selected: string | null;
  /** A new-file or new-folder row at the top of its folder. */
  creating: { folder: string; entry: EntryKind } | null;
  /** The files a filter lets through; everything shows without one. */
  shown?: ShownFiles | null;
}

export interface TreeLayout {
  /** How many rows the tree takes. */
  readonly length: number;
  /** The rows at [start, end), top to bottom. */
  rows(start: number, end: number): BrowserRow[];
  /** Where the file's row is, or -1 when it has none (a closed folder, beyond a page, filtered out). */
  indexOfFile(path: string): number;
}

interface Level {
  create: boolean;
  /** The child folders drawn, in order. */
  folders: { folder: BrowserFolder; open: boolean }[];
  /** How many of its own files show within the page. */
  files: number;
  /** The file under review, shown past the page: its place in the tree's order, else -1. */
  extra: number;
  hidden: number;
  /** Rows of the level and of the open levels below it. */
  size: number;
}

export function treeLayout(tree: BrowserTree, options: RowOptions): TreeLayout {
  const shown = options.shown ?? null;
  const { selected, creating } = options;
  const levels = new Map<BrowserFolder, Level>();
  const visible = (folder: BrowserFolder) => shown === null || shown.count(folder.first, folder.end) > 0 || shown.emptyShown.has(folder.path);
  const holdsSelected = (folder: BrowserFolder) => selected !== null && selected.startsWith(`${folder.path}/`);
  const ownShown = (folder: BrowserFolder) => (shown === null ? folder.end - folder.own : shown.count(folder.own, folder.end));

  // The place in the tree's order of the folder's own file of the given rank among those shown.
  const nthOwn = (folder: BrowserFolder, rank: number): number => {
    if (shown === null) return folder.own + rank;
    let low = folder.own;
    let high = folder.end - 1;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (shown.count(folder.own, middle + 1) > rank) high = middle;
      else low = middle + 1;
    }
    return low;
  };
  const nextShown = (position: number) => {
    let next = position;
    while (shown !== null && !shown.passes(next)) next += 1;
    return next;
  };

  const level = (folder: BrowserFolder): Level => {
    const known = levels.get(folder);
    if (known) return known;
    const limit = options.limitOf(folder.path);
    const create = creating !== null && creating.folder === folder.path;
    let size = create ? 1 : 0;
    let hidden = 0;
    const folders: Level["folders"] = [];
    let index = 0;
    for (const child of folder.folders) {
      if (!visible(child)) continue;
      if (index++ >= limit && !holdsSelected(child)) {
        hidden += 1;
        continue;
      }
      const open = options.isOpen(child.path) || (creating !== null && isUnder(creating.folder, child.path));
      folders.push({ folder: child, open });
      size += 1 + (open ? level(child).size : 0);
    }
    const count = ownShown(folder);
    const files = Math.min(count, limit);
    let extra = -1;
    if (count > limit && selected !== null && parentOf(selected) === folder.path) {
      const at = folder.files.findIndex((file) => file.path === selected);
      const position = folder.own + at;
      if (at >= 0 && (shown === null || shown.passes(position))) {
        const rank = shown === null ? at : shown.count(folder.own, position);
        if (rank >= limit) extra = position;
      }
    }
    hidden += count - files - (extra >= 0 ? 1 : 0);
    size += files + (extra >= 0 ? 1 : 0) + (hidden > 0 ? 1 : 0);
    const made: Level = { create, folders, files, extra, hidden, size };
    levels.set(folder, made);
    return made;
  };

  const fileAt = (position: number) => tree.order[position];

  // Pushes the level's rows that fall in [start, end); `offset` is the place of its first row.
  const emit = (folder: BrowserFolder, depth: number, first: number, start: number, end: number, out: BrowserRow[]) => {
    const { create, folders, files, extra, hidden } = level(folder);
    let offset = first;
    if (create) {
      if (offset >= start && offset < end && creating !== null) out.push({ kind: "create", folder: folder.path, entry: creating.entry, depth });
      offset += 1;
    }
    for (const { folder: child, open } of folders) {
      if (offset >= end) return;
      const block = 1 + (open ? level(child).size : 0);
      if (offset + block > start) {
        if (offset >= start) out.push({ kind: "folder", folder: child, depth, open });
        if (open) emit(child, depth + 1, offset + 1, start, end, out);
      }
      offset += block;
    }
    const fileRows = files + (extra >= 0 ? 1 : 0);
    const from = Math.max(0, start - offset);
    const to = Math.min(fileRows, end - offset);
    let position = -1;
    for (let rank = from; rank < to; rank += 1) {
      if (rank === files) {
        out.push({ kind: "file", file: fileAt(extra), depth });
        continue;
      }
      position = position < 0 ? nthOwn(folder, rank) : nextShown(position + 1);
      out.push({ kind: "file", file: fileAt(position), depth });
    }
    offset += fileRows;
    if (hidden > 0 && offset >= start && offset < end) out.push({ kind: "more", folder: folder.path, remaining: hidden, depth });
  };

  // The file's row among its level's own files, which start at `offset`.
  const ownRow = (folder: BrowserFolder, here: Level, path: string, offset: number): number => {
    const at = folder.files.findIndex((file) => file.path === path);
    if (at < 0) return -1;
    const position = folder.own + at;
    if (shown !== null && !shown.passes(position)) return -1;
    const rank = shown === null ? at : shown.count(folder.own, position);
    if (rank < here.files) return offset + rank;
    return position === here.extra ? offset + here.files : -1;
  };

  const indexOfFile = (path: string): number => {
    let folder: BrowserFolder = tree;
    let offset = 0;
    for (;;) {
      const here = level(folder);
      offset += here.create ? 1 : 0;
      let next: Level["folders"][number] | undefined;
      for (const item of here.folders) {
        if (path.startsWith(`${item.folder.path}/`)) {
          next = item;
          break;
        }
        offset += 1 + (item.open ? level(item.folder).size : 0);
      }
      if (next === undefined) return parentOf(path) === folder.path ? ownRow(folder, here, path, offset) : -1;
      if (!next.open) return -1;
      offset += 1;
      folder = next.folder;
    }
  };

  return {
    length: level(tree).size,
    rows: (start, end) => {
      const out: BrowserRow[] = [];
      if (start < end) emit(tree, 0, 0, start, end, out);
      return out;
    },
    indexOfFile,
  };
}

/** Every row of the tree, top to bottom. */
export function treeRows(tree: BrowserTree, options: RowOptions): BrowserRow[] {
  const layout = treeLayout(tree, options);
  return layout.rows(0, layout.length);
}
