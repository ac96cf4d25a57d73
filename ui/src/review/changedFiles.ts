// The changed files of a commit, comparison or stash as a list by path or as a folder tree:
// folders first by name, then files by name; a folder holding no files and one subfolder is
// merged with it into one entry "a/b/c".
import type { ChangedFile } from "../ipc/generated/commandResults";

export type ChangedFileRow = { kind: "folder"; path: string; name: string; depth: number } | { kind: "file"; file: ChangedFile; name: string; depth: number };

interface Folder {
  name: string;
  path: string;
  folders: Map<string, Folder>;
  files: ChangedFile[];
}

const compare = (left: string, right: string) => (left < right ? -1 : left > right ? 1 : 0);
const baseName = (path: string) => path.slice(path.lastIndexOf("/") + 1);

export function changedFileRows(files: readonly ChangedFile[], view: "tree" | "list"): ChangedFileRow[] {
  if (view === "list") return [...files].sort((left, right) => compare(left.path, right.path)).map((file) => ({ kind: "file", file, name: file.path, depth: 0 }));
  const root: Folder = { name: "", path: "", folders: new Map(), files: [] };
  for (const file of files) {
    let folder = root;
    for (const part of file.path.split("/").slice(0, -1)) {
      let next = folder.folders.get(part);
      if (!next) {
        next = { name: part, path: folder.path === "" ? part : `${folder.path}/${part}`, folders: new Map(), files: [] };
        folder.folders.set(part, next);
      }
      folder = next;
    }
    folder.files.push(file);
  }
  const rows: ChangedFileRow[] = [];
  const walk = (folder: Folder, depth: number) => {
    for (const child of [...folder.folders.values()].sort((left, right) => compare(left.name, right.name))) {
      let merged = child;
      let name = child.name;
      while (merged.files.length === 0 && merged.folders.size === 1) {
        merged = [...merged.folders.values()][0];
        name = `${name}/${merged.name}`;
      }
      rows.push({ kind: "folder", path: merged.path, name, depth });
      walk(merged, depth + 1);
    }
    for (const file of [...folder.files].sort((left, right) => compare(baseName(left.path), baseName(right.path)))) rows.push({ kind: "file", file, name: baseName(file.path), depth });
  };
  walk(root, 0);
  return rows;
}

/** The first file in tree order: a folder's own files before its subfolders', recursively. */
export function firstReviewFile(files: readonly ChangedFile[]): ChangedFile | null {
  let candidates = [...files];
  let prefix = "";
  while (candidates.length > 0) {
    const here = candidates.filter((file) => !file.path.slice(prefix.length).includes("/"));
    if (here.length > 0) return here.sort((left, right) => compare(left.path, right.path))[0];
    const first = candidates.map((file) => file.path.slice(prefix.length).split("/")[0]).sort(compare)[0];
    prefix = `${prefix}${first}/`;
    candidates = candidates.filter((file) => file.path.startsWith(prefix));
  }
  return null;
}

export const statusLetter = (file: ChangedFile): string => (file.status.length > 0 ? file.status.slice(0, 1).toUpperCase() : "M");
