// Planned resolutions of a conflicted file: each conflict block's result lines, assembled from
// the current side, the incoming side, both, single source lines or edited lines, and written
// block by block once the file is staged or the operation continues, checked against the
// content reviewed.
import { inlineFailureText } from "../../ipc";
import type { CommandWrappers } from "../../ipc/commandWrappers";
import type { ConflictRegion, ConflictResolutionState, ConflictResolutionStatus } from "../../ipc/generated/commandResults";

export type { ConflictRegion, ConflictResolutionState, ConflictResolutionStatus };

export type LineOrigin = "current" | "incoming" | "edited";

export interface ResultLine {
  content: string;
  origin: LineOrigin;
  /** "current:{line}" or "incoming:{line}"; none for edited lines. */
  source: string | null;
}

export interface PlannedBlock {
  conflictIndex: number;
  content: string;
  lineTones: LineOrigin[];
}

/** CR LF read as LF, split at LF, a final empty piece dropped; nothing for an absent or empty text. */
export function contentLines(text: string | null | undefined): string[] {
  if (!text) return [];
  const lines = text.replace(/\r\n/g, "\n").split("\n");
  if (lines[lines.length - 1] === "") lines.pop();
  return lines;
}

export const resolvedLineCount = (region: ConflictRegion): number =>
  Math.max(1, contentLines(region.current).length, region.base === null ? 0 : contentLines(region.base).length, contentLines(region.incoming).length);

export function sideLines(region: ConflictRegion, side: "current" | "incoming"): ResultLine[] {
  return contentLines(region[side]).map((content, line) => ({ content, origin: side, source: `${side}:${line}` }));
}

export const bothSides = (region: ConflictRegion): ResultLine[] => [...sideLines(region, "current"), ...sideLines(region, "incoming")];

/** Appends one source line unless that line is already in the result. */
export function withSourceLine(result: readonly ResultLine[], region: ConflictRegion, side: "current" | "incoming", line: number): ResultLine[] {
  const source = `${side}:${line}`;
  if (result.some((entry) => entry.source === source)) return [...result];
  const content = contentLines(region[side])[line];
  return content === undefined ? [...result] : [...result, { content, origin: side, source }];
}

export const editedLine = (result: readonly ResultLine[], at: number, content: string): ResultLine[] =>
  result.map((entry, index) => (index === at ? { content, origin: "edited", source: null } : entry));

export const withoutLine = (result: readonly ResultLine[], at: number): ResultLine[] => result.filter((_, index) => index !== at);

/** The line at `from` put before the line at `before` (or at the end when `before` is the length). */
export function movedResultLine(result: readonly ResultLine[], from: number, before: number): ResultLine[] {
  if (from === before || from + 1 === before) return [...result];
  const moving = result[from];
  const rest = result.filter((_, index) => index !== from);
  rest.splice(before > from ? before - 1 : before, 0, moving);
  return rest;
}

export function plannedBlock(conflictIndex: number, result: readonly ResultLine[]): PlannedBlock {
  return { conflictIndex, content: result.length === 0 ? "" : `${result.map((line) => line.content).join("\n")}\n`, lineTones: result.map((line) => line.origin) };
}

export const defaultBlock = (region: ConflictRegion): PlannedBlock => plannedBlock(region.index, sideLines(region, "current"));

/** Every conflict of the state with its planned block, the default where none was planned. */
export function completedBlocks(state: ConflictResolutionState, planned: ReadonlyMap<number, PlannedBlock>): PlannedBlock[] {
  return state.conflicts.map((region) => planned.get(region.index) ?? defaultBlock(region));
}

export const changedOutsideText = (path: string) =>
  `"${path}" changed outside the app. The remaining conflicts have been refreshed; review them before accepting the resolution.`;
export const STAGING_FAILED_TEXT = "The resolved file could not be staged.";

/** A conflicted file's state read, and one of its conflicts resolved against the content read. */
export type ConflictBackend = Pick<CommandWrappers, "queryConflictResolution" | "applyConflictResolution">;

export type WriteOutcome = { kind: "written"; latest: ConflictResolutionState } | { kind: "changedOutside"; latest: ConflictResolutionState; message: string };

/**
 * Writes the planned blocks of one file: reads the latest state, stops when the file changed
 * since it was reviewed, then resolves the first remaining conflict with the next block until
 * none remain. Every write names the content it was planned on.
 */
export async function writePlannedBlocks(backend: ConflictBackend, path: string, filePath: string, reviewed: ConflictResolutionState | null, blocks: readonly PlannedBlock[]): Promise<WriteOutcome> {
  let latest = await backend.queryConflictResolution({ path, filePath });
  const changed = reviewed ? latest.worktree !== reviewed.worktree : blocks.length > 0;
  if (changed) return { kind: "changedOutside", latest, message: changedOutsideText(filePath) };
  let next = 0;
  while (latest.conflicts.length > 0) {
    const first = latest.conflicts[0];
    const block = blocks[next] ?? defaultBlock(first);
    next += 1;
    latest = await backend.applyConflictResolution({ path, filePath, conflictIndex: first.index, choice: "custom", customContent: block.content, expectedWorktree: latest.worktree });
  }
  return { kind: "written", latest };
}

/** Writes each path's blocks in turn, then stages what is being staged; the first failure stops it. */
export async function acceptResolutions(
  backend: ConflictBackend & { stage(args: { path: string; paths: string[] }): Promise<unknown> },
  path: string,
  files: readonly { filePath: string; reviewed: ConflictResolutionState | null; blocks: readonly PlannedBlock[] }[],
  staging: readonly string[] = files.map((file) => file.filePath),
): Promise<{ ok: true; states: Map<string, ConflictResolutionState> } | { ok: false; message: string; states: Map<string, ConflictResolutionState>; reopened: string | null }> {
  const states = new Map<string, ConflictResolutionState>();
  for (const file of files) {
    try {
      const outcome = await writePlannedBlocks(backend, path, file.filePath, file.reviewed, file.blocks);
      states.set(file.filePath, outcome.latest);
      if (outcome.kind === "changedOutside") return { ok: false, message: outcome.message, states, reopened: file.filePath };
    } catch (failure) {
      return { ok: false, message: inlineFailureText(failure), states, reopened: null };
    }
  }
  try {
    await backend.stage({ path, paths: [...staging] });
  } catch {
    return { ok: false, message: STAGING_FAILED_TEXT, states, reopened: null };
  }
  return { ok: true, states };
}

export type ConflictRow = { kind: "context"; line: number; text: string } | { kind: "gap" } | { kind: "block"; region: ConflictRegion; firstLine: number };

/**
 * The file as rows: the lines between conflicts, numbered in the resolved file (each conflict
 * counts its resolved line count), and one block per conflict; in hunk mode only context within
 * 5 lines of a conflict, in runs.
 */
export function conflictRows(state: ConflictResolutionState, hunkMode: boolean): ConflictRow[] {
  const lines = contentLines(state.worktree);
  const byStart = new Map(state.conflicts.map((region) => [region.startLine, region]));
  const rows: ConflictRow[] = [];
  let resolved = 1;
  for (let line = 1; line <= lines.length; line += 1) {
    const region = byStart.get(line);
    if (region) {
      rows.push({ kind: "block", region, firstLine: resolved });
      resolved += resolvedLineCount(region);
      line = region.endLine;
      continue;
    }
    rows.push({ kind: "context", line: resolved, text: lines[line - 1] });
    resolved += 1;
  }
  if (!hunkMode) return rows;
  const blocks = rows.filter((row): row is Extract<ConflictRow, { kind: "block" }> => row.kind === "block");
  const near = (row: ConflictRow) =>
    row.kind !== "context" || blocks.some((block) => row.line >= block.firstLine - 5 && row.line <= block.firstLine + resolvedLineCount(block.region) - 1 + 5);
  const kept: ConflictRow[] = [];
  rows.forEach((row) => {
    if (near(row)) kept.push(row);
    else if (kept[kept.length - 1]?.kind !== "gap") kept.push({ kind: "gap" });
  });
  return kept;
}

/** The result a block shows: its planned lines, else its current side. */
export function resultFromBlock(region: ConflictRegion, block: PlannedBlock | undefined): ResultLine[] {
  if (!block) return sideLines(region, "current");
  const lines = contentLines(block.content);
  const current = contentLines(region.current);
  const incoming = contentLines(region.incoming);
  return lines.map((content, index) => {
    const origin = block.lineTones[index] ?? "edited";
    const from = origin === "current" ? current.indexOf(content) : origin === "incoming" ? incoming.indexOf(content) : -1;
    return { content, origin, source: from >= 0 ? `${origin}:${from}` : null };
  });
}

/** "Line {n}" or "Lines {a}-{b}". */
export const linesText = (first: number, count: number) => (count <= 1 ? `Line ${first}` : `Lines ${first}-${first + count - 1}`);
export const conflictCountText = (count: number) => `1 / ${count} ${count === 1 ? "conflict" : "conflicts"}`;

/** Long labels shortened in the middle. */
export function shortLabel(label: string, most = 24): string {
  if (label.length <= most) return label;
  const half = Math.floor((most - 1) / 2);
  return `${label.slice(0, half)}…${label.slice(label.length - (most - 1 - half))}`;
}
