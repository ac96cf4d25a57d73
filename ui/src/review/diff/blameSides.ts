// Where the blame of a patch line comes from. Uncommitted changes are blamed at HEAD by old line
// numbers; a commit's (or comparison's, or stash's) patch at that commit by new line numbers,
// and its removed lines at the side they were removed from, by old line numbers. Each side keeps
// the lines it knows, has asked for and still has to ask for, so that the rows in view are asked
// in ranges per side.
import type { BlameLine, FilePatch, PatchLine } from "../../ipc/generated/commandResults";
import type { ReviewFile } from "../reviewDiffStore";
import { nextBlameRange } from "./blameBatching";

export interface BlameSide {
  revision: string;
  filePath: string;
  /** Which line number of a patch line the blame is keyed by. */
  byOldLine: boolean;
}

export interface BlameSides {
  /** Every line but the removed ones of a commit's patch. */
  main: BlameSide;
  /** The removed lines of a commit's patch; none for uncommitted changes or a root commit. */
  removed: BlameSide | null;
}

export function blameSidesOf(patch: FilePatch, file: ReviewFile): BlameSides {
  if (!file.source) return { main: { revision: "HEAD", filePath: patch.oldPath ?? file.oldPath ?? patch.path, byOldLine: true }, removed: null };
  const removed = patch.parent === null ? null : { revision: patch.parent, filePath: patch.oldPath ?? patch.path, byOldLine: true };
  return { main: { revision: patch.commit, filePath: patch.path, byOldLine: false }, removed };
}

export const blameSidesIdentity = (repository: string, sides: BlameSides): string =>
  [repository, sides.main.revision, sides.main.filePath, sides.removed?.revision ?? "", sides.removed?.filePath ?? ""].join("\u0000");

/** The side a line's blame is read from and its key there; no key for a line without one. */
export function blameKeyOf(sides: BlameSides, line: PatchLine): { side: "main" | "removed"; key: number | null } {
  if (sides.removed && line.kind === "deletion") return { side: "removed", key: line.oldLine };
  return { side: "main", key: sides.main.byOldLine ? line.oldLine : line.newLine };
}

export interface SideLines {
  known: Map<number, BlameLine>;
  requested: Set<number>;
  waiting: Set<number>;
}

const emptySide = (): SideLines => ({ known: new Map(), requested: new Set(), waiting: new Set() });

export interface BlameStore {
  main: SideLines;
  removed: SideLines;
}

/**
 * A fresh store for the patch: the blame lines the patch already carries are those of the lines
 * it removed, keyed by old line numbers, so they belong to the side that blames the old version.
 */
export function newBlameStore(sides: BlameSides, known: readonly BlameLine[]): BlameStore {
  const store = { main: emptySide(), removed: emptySide() };
  const oldSide = sides.removed ? store.removed : sides.main.byOldLine ? store.main : null;
  for (const line of known) oldSide?.known.set(line.line, line);
  return store;
}

/** Marks the visible lines not yet known or asked for as waiting; true when any was added. */
export function markVisible(sides: BlameSides, store: BlameStore, lines: readonly PatchLine[]): boolean {
  let added = false;
  for (const line of lines) {
    const { side, key } = blameKeyOf(sides, line);
    if (key === null) continue;
    const lines = store[side];
    if (lines.known.has(key) || lines.requested.has(key) || lines.waiting.has(key)) continue;
    lines.waiting.add(key);
    added = true;
  }
  return added;
}

export interface BlameRequest {
  side: "main" | "removed";
  revision: string;
  filePath: string;
  startLine: number;
  endLine: number;
  /** The waiting lines the range covers, now marked as asked for. */
  taken: number[];
}

/** The next range to ask for, the main side's first; null when nothing waits. */
export function takeNextRequest(sides: BlameSides, store: BlameStore): BlameRequest | null {
  for (const side of ["main", "removed"] as const) {
    const target = side === "main" ? sides.main : sides.removed;
    if (!target) continue;
    const lines = store[side];
    const range = nextBlameRange(lines.waiting);
    if (range === null) continue;
    const taken = [...lines.waiting].filter((line) => line >= range.startLine && line <= range.endLine);
    for (const line of taken) {
      lines.waiting.delete(line);
      lines.requested.add(line);
    }
    return { side, revision: target.revision, filePath: target.filePath, ...range, taken };
  }
  return null;
}
