// Which rows become elements and are drawn: the viewport plus an overscan on both sides.
import { COMMIT_OVERSCAN, COMMIT_ROW_HEIGHT, NEAR_END_PX } from "./graphConstants";

export interface RowRange {
  start: number;
  end: number;
}

export function renderedRange(scrollTop: number, viewportHeight: number, rowCount: number): RowRange {
  const first = Math.floor(Math.max(0, scrollTop) / COMMIT_ROW_HEIGHT);
  const start = Math.max(0, first - COMMIT_OVERSCAN);
  const end = Math.min(rowCount, first + Math.ceil(Math.max(0, viewportHeight) / COMMIT_ROW_HEIGHT) + COMMIT_OVERSCAN);
  return { start: Math.min(start, end), end };
}

/** Rows × 30 plus room below (more while another page loads), and at least the viewport. */
export function listContentHeight(rowCount: number, loadingMore: boolean, viewportHeight: number): number {
  return Math.max(viewportHeight, rowCount * COMMIT_ROW_HEIGHT + (loadingMore ? 42 : 12));
}

export function clampScrollTop(scrollTop: number, contentHeight: number, viewportHeight: number): number {
  return Math.max(0, Math.min(scrollTop, contentHeight - viewportHeight));
}

export function isNearEnd(scrollTop: number, viewportHeight: number, contentHeight: number): boolean {
  return contentHeight - (scrollTop + viewportHeight) < NEAR_END_PX;
}

/** Row under a pointer at y inside the viewport, only within the rendered range. */
export function rowAtPointer(y: number, scrollTop: number, range: RowRange): number | null {
  const row = Math.floor((y + scrollTop) / COMMIT_ROW_HEIGHT);
  return row >= range.start && row < range.end ? row : null;
}

/**
 * Offset that brings a row into view: centred when it is more than a viewport away, else the
 * least movement that keeps two rows of margin.
 */
export function scrollOffsetForRow(row: number, scrollTop: number, viewportHeight: number, rowCount: number): number {
  const top = row * COMMIT_ROW_HEIGHT;
  const maxOffset = Math.max(0, rowCount * COMMIT_ROW_HEIGHT - viewportHeight);
  const clamp = (v: number) => Math.max(0, Math.min(maxOffset, v));
  if (top < scrollTop - viewportHeight || top > scrollTop + 2 * viewportHeight) {
    return clamp(top - (viewportHeight - COMMIT_ROW_HEIGHT) / 2);
  }
  const margin = 2 * COMMIT_ROW_HEIGHT;
  if (top - margin < scrollTop) return clamp(top - margin);
  if (top + COMMIT_ROW_HEIGHT + margin > scrollTop + viewportHeight) {
    return clamp(top + COMMIT_ROW_HEIGHT + margin - viewportHeight);
  }
  return scrollTop;
}
