// What the diff view looks up in its lines and rows: the pairs of a modified line, the hunk
// headers in order, the row a line or a change is drawn on, and the lines near the viewport.
import type { PatchLine } from "../../ipc/generated/commandResults";
import { modifiedPairs, type DiffRow } from "./diffRows";
import type { EditableLine } from "./lineEditing";

/** A line's text without its diff marker. */
export const textOf = (line: PatchLine) => (line.kind === "context" || line.kind === "addition" || line.kind === "deletion" ? line.content.slice(1) : line.content);

/** Each line of a modified pair, to its partner. */
export function modifiedPartners(lines: readonly PatchLine[], shown: readonly number[]): Map<number, number> {
  const partner = new Map<number, number>();
  for (const [deletion, addition] of modifiedPairs(lines, shown)) {
    partner.set(deletion, addition);
    partner.set(addition, deletion);
  }
  return partner;
}

/** The ordinal of each hunk header among `indexes` (the shown lines, or all). */
export function hunkOrdinals(lines: readonly PatchLine[], indexes: Iterable<number>): Map<number, number> {
  const ordinal = new Map<number, number>();
  for (const index of indexes) if (lines[index].kind === "hunk") ordinal.set(index, ordinal.size);
  return ordinal;
}

/** The first row that shows a change. */
export const firstChangeRow = (rows: readonly DiffRow[], lines: readonly PatchLine[]): number =>
  rows.findIndex((candidate) => (candidate.kind === "line" ? lines[candidate.index].kind !== "context" : candidate.kind === "pair" && (candidate.left === null || candidate.right === null || candidate.left !== candidate.right)));

/** The row that draws the line at `index` on either side. */
export const rowOfLine = (rows: readonly DiffRow[], index: number): number =>
  rows.findIndex((candidate) => (candidate.kind === "pair" ? candidate.left === index || candidate.right === index : candidate.index === index));

/** The row that draws the line at `index` as the new side. */
export const rowOfNewSide = (rows: readonly DiffRow[], index: number): number =>
  rows.findIndex((candidate) => (candidate.kind === "line" ? candidate.index : candidate.kind === "pair" ? candidate.right : -1) === index);

/** The editable line nearest to a new-side line number. */
export const nearestEditable = (editable: readonly EditableLine[], wanted: number): EditableLine | null =>
  editable.reduce<EditableLine | null>((best, line) => (best === null || Math.abs(line.newLine - wanted) < Math.abs(best.newLine - wanted) ? line : best), null);

/** The lines of the rows from `first` to `last` and a margin around them: what the blame column asks for. */
export function linesNear(rows: readonly DiffRow[], lines: readonly PatchLine[], first: number, last: number): PatchLine[] {
  const wanted: PatchLine[] = [];
  for (const row of rows.slice(Math.max(0, first - 30), Math.min(rows.length, last + 60))) {
    if (row.kind === "line") wanted.push(lines[row.index]);
    else if (row.kind === "pair") {
      if (row.left !== null) wanted.push(lines[row.left]);
      if (row.right !== null && row.right !== row.left) wanted.push(lines[row.right]);
    }
  }
  return wanted;
}
