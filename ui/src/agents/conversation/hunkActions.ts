// The actions on an agent's change: each reads the file's current unstaged patch first and acts
// only on the hunk (or file) the user reviewed, known by its fingerprint; a changed one is left
// alone with a notice.
import type { PatchLine } from "../../ipc/generated/commandResults";
import type { ConversationHunk } from "./conversationTypes";
import { hunksFromPatchLines } from "./turnChanges";

export const HUNK_CHANGED = "This hunk has changed. Review the updated preview before staging.";
export const FILE_CHANGED = "This file has changed. Review the updated preview before staging.";
export const HUNK_CHANGED_BEFORE_REVERT = "This hunk changed since the agent turn. Review its current contents before reverting.";
export const HUNK_STAGED = "Approved and staged this hunk.";
export const FILE_STAGED = "Approved and staged this file.";
export const CHANGE_REVERTED = "Agent change reverted.";
export const REVERT_FAILED = "Unable to revert this agent change.";

export const revertConfirmation = (path: string): string => `Discard this agent change in "${path}"? This cannot be undone.`;

export interface HunkActionDeps {
  /** The file's unstaged patch with three lines of context. */
  readPatch(filePath: string): Promise<PatchLine[]>;
  applyHunk(args: { filePath: string; hunkIndex: number; action: "stage" | "discard"; expectedFingerprint: string }): Promise<unknown>;
  stagePaths(paths: string[]): Promise<unknown>;
  confirm(text: string): boolean | Promise<boolean>;
}

export type HunkActionOutcome =
  | { kind: "done"; text: string }
  | { kind: "changed"; text: string }
  | { kind: "cancelled" }
  /** A backend failure, its message shown as the conversation's error. */
  | { kind: "failed"; error: unknown; text?: string };

async function currentHunk(deps: HunkActionDeps, filePath: string, fingerprint: string): Promise<ConversationHunk | null> {
  const hunks = hunksFromPatchLines(await deps.readPatch(filePath));
  return hunks.find((hunk) => hunk.fingerprint === fingerprint) ?? null;
}

/** "Approve & stage": stages the reviewed hunk where it now is, if it is still there unchanged. */
export async function stageHunk(deps: HunkActionDeps, filePath: string, hunk: ConversationHunk): Promise<HunkActionOutcome> {
  try {
    const found = await currentHunk(deps, filePath, hunk.fingerprint);
    if (!found) return { kind: "changed", text: HUNK_CHANGED };
    await deps.applyHunk({ filePath, hunkIndex: found.index, action: "stage", expectedFingerprint: found.fingerprint });
    return { kind: "done", text: HUNK_STAGED };
  } catch (error) {
    return { kind: "failed", error };
  }
}

/** "Revert" (after the user confirms): discards the reviewed hunk, if it is still there unchanged. */
export async function revertHunk(deps: HunkActionDeps, filePath: string, hunk: ConversationHunk): Promise<HunkActionOutcome> {
  if (!(await deps.confirm(revertConfirmation(filePath)))) return { kind: "cancelled" };
  try {
    const found = await currentHunk(deps, filePath, hunk.fingerprint);
    if (!found) return { kind: "changed", text: HUNK_CHANGED_BEFORE_REVERT };
    await deps.applyHunk({ filePath, hunkIndex: found.index, action: "discard", expectedFingerprint: found.fingerprint });
    return { kind: "done", text: CHANGE_REVERTED };
  } catch (error) {
    return { kind: "failed", error, text: REVERT_FAILED };
  }
}

/** "Approve & stage file": stages the whole file only when its hunks are exactly the reviewed ones. */
export async function stageFile(deps: HunkActionDeps, filePath: string, reviewed: readonly ConversationHunk[]): Promise<HunkActionOutcome> {
  try {
    const current = hunksFromPatchLines(await deps.readPatch(filePath)).map((hunk) => hunk.fingerprint);
    const expected = reviewed.map((hunk) => hunk.fingerprint);
    if (current.length !== expected.length || current.some((fingerprint, index) => fingerprint !== expected[index])) return { kind: "changed", text: FILE_CHANGED };
    await deps.stagePaths([filePath]);
    return { kind: "done", text: FILE_STAGED };
  } catch (error) {
    return { kind: "failed", error };
  }
}

/** Where the hunk sits in the new version: after "+" in its header, "start,count". */
export function hunkNewRange(header: string): { start: number; count: number } | null {
  const found = /\+(\d+)(?:,(\d+))?/.exec(header);
  if (!found) return null;
  return { start: Number(found[1]), count: found[2] === undefined ? 1 : Number(found[2]) };
}

export interface HunkRevision {
  /** The path and the line or lines, shown above the comment field. */
  contextLine: string;
  /** What the comment refers to, sent as the quoted excerpt. */
  excerpt: string;
}

export function hunkRevision(filePath: string, hunk: ConversationHunk): HunkRevision {
  const range = hunkNewRange(hunk.header);
  let where = "";
  if (range) where = range.count > 1 ? ` · lines ${range.start}–${range.start + range.count - 1}` : ` · line ${range.start}`;
  return {
    contextLine: `${filePath}${where}`,
    excerpt: [`Agent change in ${filePath}`, hunk.header, ...hunk.lines.map((line) => line.content)].join("\n"),
  };
}
