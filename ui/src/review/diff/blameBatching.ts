// Which lines' blame to ask for next: the visible rows and a margin around them, one range at a
// time, built from the lines not yet known or asked for.
export const BLAME_ROW_PX = 22;
const ROWS_ABOVE = 30;
const ROWS_BEYOND = 60;
const FALLBACK_VIEWPORT_PX = 600;
const GAP_LIMIT = 20;
const RANGE_LIMIT = 500;

/** The row positions whose blame is wanted for a viewport at `scrollTop`. */
export function wantedRows(scrollTop: number, viewportHeight: number | null, rowCount: number): { first: number; last: number } {
  const height = viewportHeight && viewportHeight > 0 ? viewportHeight : FALLBACK_VIEWPORT_PX;
  const top = Math.floor(scrollTop / BLAME_ROW_PX);
  const first = Math.max(0, top - ROWS_ABOVE);
  const last = Math.min(rowCount - 1, top + Math.ceil(height / BLAME_ROW_PX) + ROWS_BEYOND);
  return { first, last };
}

/**
 * The next range to ask for: from the first missing line, extended while the next missing one is
 * at most 20 past the last taken and at most 500 past the first; null when nothing is missing.
 */
export function nextBlameRange(missing: Iterable<number>): { startLine: number; endLine: number } | null {
  const sorted = [...new Set(missing)].sort((left, right) => left - right);
  if (sorted.length === 0) return null;
  const startLine = sorted[0];
  let endLine = startLine;
  for (const line of sorted.slice(1)) {
    if (line - endLine > GAP_LIMIT || line - startLine > RANGE_LIMIT) break;
    endLine = line;
  }
  return { startLine, endLine };
}
