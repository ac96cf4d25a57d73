// Find over every file of what is reviewed: which files are searched and in what order, how
// many matches each full patch holds as the diff would show it, and which file and match a
// position in the whole run stands for.
import type { ChangedFile, FilePatch } from "../../ipc/generated/commandResults";
import type { WorkingTreeStatusEntry } from "../../repository/types";
import { changedFileRows } from "../changedFiles";
import { draftBuckets } from "../draftBuckets";
import type { DiffViewMode, PatchSource, ReviewFile } from "../reviewDiffStore";
import { findMatches } from "./diffFind";
import { splitRows, unifiedRows } from "./diffRows";

const byPath = (left: { path: string }, right: { path: string }) => (left.path < right.path ? -1 : left.path > right.path ? 1 : 0);

/** The draft's files by path: the unstaged side, then the staged side; conflicts have no patch. */
export function draftFindFiles(entries: readonly WorkingTreeStatusEntry[]): ReviewFile[] {
  const buckets = draftBuckets(entries);
  const unstaged = buckets.unstaged.filter((file) => !file.entry.conflicted).map((file) => ({ path: file.path, staged: false }));
  const staged = buckets.staged.map((file) => ({ path: file.path, staged: true }));
  return [...unstaged.sort(byPath), ...staged.sort(byPath)];
}

/** The files of shown details in the order of their tree. */
export function detailsFindFiles(files: readonly ChangedFile[], source: PatchSource): ReviewFile[] {
  return changedFileRows(files, "tree").flatMap((row) => (row.kind === "file" ? [{ path: row.file.path, oldPath: row.file.oldPath, staged: false, source }] : []));
}

export const findFileKey = (file: Pick<ReviewFile, "path" | "staged">) => `${file.staged ? "staged" : "unstaged"}:${file.path}`;

/** The rows a full patch is drawn in, header lines left out as the diff leaves them out. */
export function fullPatchRows(patch: FilePatch, viewMode: DiffViewMode) {
  const shown = patch.lines.flatMap((line, index) => (line.kind === "metadata" ? [] : [index]));
  return viewMode === "split" ? splitRows(patch.lines, shown) : unifiedRows(patch.lines, shown);
}

/** The matches a file's full patch holds in the given view; none for a binary or cut-off patch. */
export function fileMatchCount(patch: FilePatch, viewMode: DiffViewMode, query: string, matchCase: boolean): number {
  if (patch.binary || patch.truncated) return 0;
  return findMatches(patch.lines, fullPatchRows(patch, viewMode), query, matchCase).length;
}

/** The file and the match within it of position `active` of the whole run (wrapping); null without matches. */
export function locateMatch(counts: readonly number[], active: number): { file: number; match: number } | null {
  const total = counts.reduce((sum, count) => sum + count, 0);
  if (total === 0) return null;
  let rest = ((active % total) + total) % total;
  for (const [file, count] of counts.entries()) {
    if (rest < count) return { file, match: rest };
    rest -= count;
  }
  return null;
}

/** Where the run starts: the first match in the open file or after it, wrapping round to the first file. */
export function startPosition(counts: readonly number[], openFile: number): number {
  const before = counts.slice(0, Math.max(0, openFile)).reduce((sum, count) => sum + count, 0);
  const total = counts.reduce((sum, count) => sum + count, 0);
  return total === 0 || openFile < 0 || before >= total ? 0 : before;
}
