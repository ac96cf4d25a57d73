// Which rows of a long draft section are in the page: those within a screen's height of the
// view, so that staging thousands of files draws a few dozen rows, not thousands. Rows have a
// fixed height by kind (review.css); a short list is drawn whole.
import type { SectionRow } from "./draftBuckets";

export const FOLDER_ROW_PX = 26;
export const FILE_ROW_PX = 34;
/** Lists this long or shorter are drawn whole. */
export const DRAWN_WHOLE_ROWS = 300;
const MARGIN_PX = 800;
const UNKNOWN_HEIGHT_PX = 800;

export const rowHeight = (row: SectionRow): number => (row.kind === "folder" ? FOLDER_ROW_PX : FILE_ROW_PX);

/** The top of every row and, last, the height of them all. */
export function rowTops(rows: readonly SectionRow[]): number[] {
  const tops = new Array<number>(rows.length + 1);
  tops[0] = 0;
  for (let i = 0; i < rows.length; i += 1) tops[i + 1] = tops[i] + rowHeight(rows[i]);
  return tops;
}

/** The last index whose top is at most `y`. */
function rowAt(tops: readonly number[], y: number): number {
  let low = 0;
  let high = tops.length - 2;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (tops[middle] <= y) low = middle;
    else high = middle - 1;
  }
  return Math.max(0, low);
}

/** The rows drawn, [first, end), for a view at `scrollTop` of `height` (0 when not measured yet). */
export function drawnRows(tops: readonly number[], scrollTop: number, height: number): { first: number; end: number } {
  const count = tops.length - 1;
  if (count <= DRAWN_WHOLE_ROWS) return { first: 0, end: count };
  const shown = height > 0 ? height : UNKNOWN_HEIGHT_PX;
  const first = rowAt(tops, Math.max(0, scrollTop - MARGIN_PX));
  const end = Math.min(count, rowAt(tops, scrollTop + shown + MARGIN_PX) + 1);
  return { first, end };
}

/** The scroll position that shows row `index` whole, moving as little as it can. */
export function scrollShowing(tops: readonly number[], index: number, scrollTop: number, height: number): number {
  const top = tops[index];
  const bottom = tops[index + 1];
  if (top < scrollTop) return top;
  if (height > 0 && bottom > scrollTop + height) return bottom - height;
  return scrollTop;
}

export type DrawnPiece = { kind: "row"; index: number } | { kind: "space"; from: number; height: number };

/**
 * The rows [first, end) and the `kept` rows wherever they are (the focused one: a row that leaves
 * the page takes the keyboard's focus with it), with a space for each run of rows left out.
 */
export function drawnPieces(tops: readonly number[], first: number, end: number, kept: readonly number[]): DrawnPiece[] {
  const count = tops.length - 1;
  const extra = [...new Set(kept)].filter((index) => index >= 0 && index < count && (index < first || index >= end)).sort((a, b) => a - b);
  const indices: number[] = [];
  let next = 0;
  for (const index of extra.filter((index) => index < first)) indices.push(index);
  for (let index = first; index < end; index += 1) indices.push(index);
  for (const index of extra.filter((index) => index >= end)) indices.push(index);
  const pieces: DrawnPiece[] = [];
  for (const index of indices) {
    if (index > next) pieces.push({ kind: "space", from: next, height: tops[index] - tops[next] });
    pieces.push({ kind: "row", index });
    next = index + 1;
  }
  if (next < count) pieces.push({ kind: "space", from: next, height: tops[count] - tops[next] });
  return pieces;
}
