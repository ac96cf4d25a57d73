// What the diff shows in place of git's own file header and hunk numbers: a file bar with the
// kind of change and its file mode, and hunk headers counted over the lines actually shown.
import type { PatchLine } from "../../ipc/generated/commandResults";

export type FileChangeKind = "Added" | "Deleted" | "Renamed" | "Copied" | "Modified";

export interface FileBar {
  change: FileChangeKind;
  /** The file's mode when git names one ("100644", "100755", "120000"). */
  mode: string | null;
  /** A mode change, as old and new mode. */
  modeChange: { from: string; to: string } | null;
  /** The path before a rename or copy. */
  fromPath: string | null;
}

const MODE_NAMES: Record<string, string> = { "100644": "regular file", "100755": "executable", "120000": "symbolic link", "160000": "submodule" };

/** A file mode as a reader names it ("executable"), or the number when it is none of git's usual. */
export const modeName = (mode: string) => MODE_NAMES[mode] ?? mode;

/** The file bar of a patch, read from its header lines; none when the patch has no header and no rename. */
export function fileBarOf(lines: readonly PatchLine[], path: string, oldPath: string | null): FileBar | null {
  if (!lines.some((line) => line.kind === "metadata") && (oldPath === null || oldPath === path)) return null;
  let change: FileChangeKind = "Modified";
  let mode: string | null = null;
  let oldMode: string | null = null;
  let newMode: string | null = null;
  let fromPath: string | null = null;
  for (const line of lines) {
    if (line.kind !== "metadata") continue;
    const text = line.content;
    let found: RegExpExecArray | null;
    if ((found = /^new file mode (\d+)/.exec(text))) {
      change = "Added";
      mode = found[1];
    } else if ((found = /^deleted file mode (\d+)/.exec(text))) {
      change = "Deleted";
      mode = found[1];
    } else if ((found = /^old mode (\d+)/.exec(text))) oldMode = found[1];
    else if ((found = /^new mode (\d+)/.exec(text))) newMode = found[1];
    else if ((found = /^rename from (.*)$/.exec(text))) {
      change = "Renamed";
      fromPath = found[1];
    } else if ((found = /^copy from (.*)$/.exec(text))) {
      change = "Copied";
      fromPath = found[1];
    } else if ((found = /^index [0-9a-f]+\.\.[0-9a-f]+ (\d+)$/.exec(text))) mode = mode ?? found[1];
  }
  if (change === "Modified" && oldPath !== null && oldPath !== path) {
    change = "Renamed";
    fromPath = oldPath;
  }
  const modeChange = oldMode !== null && newMode !== null && oldMode !== newMode ? { from: oldMode, to: newMode } : null;
  return { change, mode: modeChange ? modeChange.to : mode, modeChange, fromPath };
}

const range = (start: number, count: number) => (count === 1 ? `${start}` : `${start},${count}`);

/**
 * The header of the hunk whose header line is at `header`, with its ranges counted over the
 * shown lines of that hunk (as git writes them: a count of 1 left out, an empty side starting
 * at the line before it) and git's section text kept.
 */
export function shownHunkHeader(lines: readonly PatchLine[], header: number, shown: ReadonlySet<number>): string {
  const text = lines[header].content;
  const parsed = /^@@ -(\d+)(?:,(\d+))? \+(\d+)(?:,(\d+))? @@(.*)$/.exec(text);
  if (!parsed) return text;
  // The line before each side's first line, moved along as the hunk's lines pass; git writes an
  // empty side's start as that line already.
  const before = (start: string, count: string | undefined) => Number(start) - (count === "0" ? 0 : 1);
  let oldBefore = before(parsed[1], parsed[2]);
  let newBefore = before(parsed[3], parsed[4]);
  let oldStart: number | null = null;
  let newStart: number | null = null;
  let oldCount = 0;
  let newCount = 0;
  let oldEmptyAt: number | null = null;
  let newEmptyAt: number | null = null;
  for (let index = header + 1; index < lines.length && lines[index].kind !== "hunk"; index += 1) {
    const line = lines[index];
    const visible = shown.has(index);
    if (visible && (line.kind === "context" || line.kind === "addition" || line.kind === "deletion")) {
      if (line.oldLine !== null) {
        oldStart ??= line.oldLine;
        oldCount += 1;
      } else oldEmptyAt ??= oldBefore;
      if (line.newLine !== null) {
        newStart ??= line.newLine;
        newCount += 1;
      } else newEmptyAt ??= newBefore;
    }
    if (line.oldLine !== null) oldBefore = line.oldLine;
    if (line.newLine !== null) newBefore = line.newLine;
  }
  const oldRange = oldStart === null ? `${oldEmptyAt ?? oldBefore},0` : range(oldStart, oldCount);
  const newRange = newStart === null ? `${newEmptyAt ?? newBefore},0` : range(newStart, newCount);
  return `@@ -${oldRange} +${newRange} @@${parsed[5]}`;
}
