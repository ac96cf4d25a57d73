// What one agent turn changed in the working tree: snapshots of the tree (status entries and
// the hunks of each file's unstaged patch) before and during the turn, and the files whose
// hunks are new since the baseline. A hunk is known by two hashes: its content signature (the
// body alone, so a hunk that only moved still matches) and its fingerprint (header and body,
// what the backend checks before it applies the hunk).
import type { PatchLine, WorkingTreeStatusEntry } from "../../ipc/generated/commandResults";
import { fingerprintText, fnv1a32 } from "../../review/diff/hunkFingerprint";
import type { ActivityFile, ConversationHunk } from "./conversationTypes";

const encoder = new TextEncoder();

/** 32-bit FNV-1a over the text's UTF-8 bytes, in base 36. */
export const hashText = (text: string): string => fingerprintText(fnv1a32(encoder.encode(text)));

const bodyLine = (line: PatchLine): string => `${line.kind}\u0000${line.content}\u0000${line.lineEnding}`;

/** The hunks of one file's patch, numbered as the backend numbers them. */
export function hunksFromPatchLines(lines: readonly PatchLine[]): ConversationHunk[] {
  const hunks: ConversationHunk[] = [];
  let header: PatchLine | null = null;
  let body: PatchLine[] = [];
  const close = () => {
    if (!header) return;
    const joined = body.map(bodyLine).join("\n");
    hunks.push({
      index: hunks.length,
      header: header.content,
      additions: body.filter((line) => line.kind === "addition").length,
      deletions: body.filter((line) => line.kind === "deletion").length,
      lines: body.map((line) => ({ kind: line.kind, content: line.content })),
      contentSignature: hashText(joined),
      fingerprint: hashText(`${header.content}\n${joined}`),
    });
  };
  for (const line of lines) {
    if (line.kind === "metadata") continue;
    if (line.kind === "hunk") {
      close();
      header = line;
      body = [];
    } else if (header) body.push(line);
  }
  close();
  return hunks;
}

export interface SnapshotFile {
  entry: WorkingTreeStatusEntry;
  hunks: ConversationHunk[];
}

/** Path → its status entry and the hunks of its unstaged patch. */
export type TurnSnapshot = Map<string, SnapshotFile>;

/** Entries whose unstaged patch a snapshot reads: unstaged or untracked, not ignored or conflicted. */
export const patchWanted = (entry: WorkingTreeStatusEntry): boolean => !entry.ignored && !entry.conflicted && (entry.unstaged || entry.untracked);

export const entryKey = (entry: WorkingTreeStatusEntry): string =>
  JSON.stringify([
    entry.oldPath,
    entry.indexStatus,
    entry.worktreeStatus,
    entry.staged,
    entry.unstaged,
    entry.untracked,
    entry.conflicted,
    entry.submodule,
    entry.stagedAdditions,
    entry.stagedDeletions,
    entry.unstagedAdditions,
    entry.unstagedDeletions,
  ]);

const sortedSignatures = (hunks: readonly ConversationHunk[] | undefined): string[] => (hunks ?? []).map((hunk) => hunk.contentSignature).sort();

const sameList = (left: readonly string[], right: readonly string[]): boolean => left.length === right.length && left.every((value, index) => value === right[index]);

function fileChanged(before: SnapshotFile | undefined, after: SnapshotFile): boolean {
  if (!before) return true;
  return entryKey(before.entry) !== entryKey(after.entry) || !sameList(sortedSignatures(before.hunks), sortedSignatures(after.hunks));
}

/** The hunks of `after` not matched by a hunk of `before` with the same content, each match used once. */
export function newHunks(before: readonly ConversationHunk[], after: readonly ConversationHunk[]): ConversationHunk[] {
  const unmatched = new Map<string, number>();
  for (const hunk of before) unmatched.set(hunk.contentSignature, (unmatched.get(hunk.contentSignature) ?? 0) + 1);
  return after.filter((hunk) => {
    const left = unmatched.get(hunk.contentSignature) ?? 0;
    if (left === 0) return true;
    unmatched.set(hunk.contentSignature, left - 1);
    return false;
  });
}

/** The files the turn changed, sorted by path: new hunks, their line counts, untracked files whole. */
export function changedFiles(baseline: TurnSnapshot, current: TurnSnapshot): ActivityFile[] {
  const files: ActivityFile[] = [];
  for (const path of [...current.keys()].sort()) {
    const after = current.get(path)!;
    const before = baseline.get(path);
    if (!fileChanged(before, after)) continue;
    const hunks = newHunks(before?.hunks ?? [], after.hunks);
    const { entry } = after;
    const counted = hunks.length > 0;
    const additions = counted ? hunks.reduce((sum, hunk) => sum + hunk.additions, 0) : (entry.unstagedAdditions ?? entry.stagedAdditions ?? 0);
    const deletions = counted ? hunks.reduce((sum, hunk) => sum + hunk.deletions, 0) : (entry.unstagedDeletions ?? entry.stagedDeletions ?? 0);
    files.push({ path, additions, deletions, hunks, stageWholeFile: entry.untracked });
  }
  return files;
}

/** Whether two snapshots hold the same entries with the same hunks. */
export function sameSnapshot(left: TurnSnapshot, right: TurnSnapshot): boolean {
  if (left.size !== right.size) return false;
  for (const [path, file] of left) {
    const other = right.get(path);
    if (!other || fileChanged(file, other)) return false;
  }
  return true;
}
