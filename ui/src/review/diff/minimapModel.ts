// The minimap beside the diff: where the changes of the file lie, in percent of its length,
// which part of it is in view, and where a click on it scrolls to.
import type { PatchLine } from "../../ipc/generated/commandResults";
import { isChange } from "../patchPresentation";
import type { DiffRow } from "./diffRows";

export type MinimapMarkerKind = "deletion" | "modification" | "addition";

export interface MinimapMarker {
  kind: MinimapMarkerKind;
  /** Percent of the file's length. */
  top: number;
}

export interface MinimapViewport {
  top: number;
  height: number;
}

/** The largest old or new line number among the lines; 0 when none has one. */
export function largestLineNumber(lines: readonly PatchLine[]): number {
  return lines.reduce((most, line) => Math.max(most, line.oldLine ?? 0, line.newLine ?? 0), 0);
}

const at = (line: number, largest: number) => ((line - 1) / largest) * 100;

/**
 * A marker per changed line of the shown lines: each deletion by its old line, the first
 * min(deletions, additions) additions of a change block as modifications and the rest as
 * additions, by their new lines.
 */
export function minimapMarkers(lines: readonly PatchLine[], shown: readonly number[]): MinimapMarker[] {
  const largest = largestLineNumber(lines);
  if (largest === 0) return [];
  const markers: MinimapMarker[] = [];
  let deletions = 0;
  let additions = 0;
  for (const index of shown) {
    const line = lines[index];
    if (!isChange(line)) {
      deletions = 0;
      additions = 0;
      continue;
    }
    if (line.kind === "deletion") {
      deletions += 1;
      if (line.oldLine !== null) markers.push({ kind: "deletion", top: at(line.oldLine, largest) });
    } else {
      additions += 1;
      if (line.newLine !== null) markers.push({ kind: additions <= deletions ? "modification" : "addition", top: at(line.newLine, largest) });
    }
  }
  return markers;
}

/** The line number a row stands for: its new line, else its old line; null for header rows. */
function rowLineNumber(lines: readonly PatchLine[], row: DiffRow): number | null {
  if (row.kind === "line" || row.kind === "wide") return lines[row.index].newLine ?? lines[row.index].oldLine;
  const right = row.right === null ? null : lines[row.right].newLine;
  return right ?? (row.left === null ? null : lines[row.left].oldLine);
}

/** The nearest row at or after `from` (or, failing that, before it) that has a line number. */
function numberNear(lines: readonly PatchLine[], rows: readonly DiffRow[], from: number, forward: boolean): number | null {
  for (let step = 0; step < rows.length; step += 1) {
    const position = forward ? from + step : from - step;
    if (position < 0 || position >= rows.length) break;
    const number = rowLineNumber(lines, rows[position]);
    if (number !== null) return number;
  }
  return null;
}

/**
 * The part of the file in view: the line range of the rows from `firstRow` to `lastRow`, or,
 * when the rows carry no line numbers, the scroll position itself.
 */
export function minimapViewport(
  lines: readonly PatchLine[],
  rows: readonly DiffRow[],
  firstRow: number,
  lastRow: number,
  scroll: { top: number; height: number; contentHeight: number },
): MinimapViewport {
  const largest = largestLineNumber(lines);
  const first = largest === 0 ? null : (numberNear(lines, rows, firstRow, true) ?? numberNear(lines, rows, firstRow, false));
  const last = largest === 0 ? null : (numberNear(lines, rows, lastRow, false) ?? numberNear(lines, rows, lastRow, true));
  if (first === null || last === null) {
    if (scroll.contentHeight <= 0) return { top: 0, height: 100 };
    return { top: (scroll.top / scroll.contentHeight) * 100, height: Math.min(100, (scroll.height / scroll.contentHeight) * 100) };
  }
  const low = Math.min(first, last);
  const high = Math.max(first, last);
  return { top: at(low, largest), height: Math.max(((high - low + 1) / largest) * 100, 0) };
}

/** Where a click at height fraction `ratio` of the minimap scrolls to: centred, within bounds. */
export function minimapScrollTop(ratio: number, contentHeight: number, viewportHeight: number): number {
  const wanted = ratio * contentHeight - viewportHeight / 2;
  return Math.max(0, Math.min(wanted, Math.max(0, contentHeight - viewportHeight)));
}
