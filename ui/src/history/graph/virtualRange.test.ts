import { describe, expect, it } from "vitest";
import {
  clampScrollTop,
  isNearEnd,
  listContentHeight,
  renderedRange,
  rowAtPointer,
  scrollOffsetForRow,
} from "./virtualRange";

describe("renderedRange", () => {
  it.each([
    [0, 600, 1000, { start: 0, end: 28 }],
    [300, 600, 1000, { start: 2, end: 38 }],
    [29, 600, 1000, { start: 0, end: 28 }],
    [29_700, 600, 1000, { start: 982, end: 1000 }],
    [0, 600, 5, { start: 0, end: 5 }],
    [0, 0, 100, { start: 0, end: 8 }],
    [0, 600, 0, { start: 0, end: 0 }],
    [-50, 600, 1000, { start: 0, end: 28 }],
  ])("scroll %d, viewport %d, %d rows → %j", (scroll, height, rows, range) => {
    expect(renderedRange(scroll, height, rows)).toEqual(range);
  });
});

describe("list height and scrolling", () => {
  it.each([
    [100, false, 600, 3_012],
    [100, true, 600, 3_042],
    [2, false, 600, 600],
  ])("%d rows (loading %s) in %d px: %d px", (rows, loading, viewport, height) => {
    expect(listContentHeight(rows, loading, viewport)).toBe(height);
  });

  it.each([
    [5_000, 3_012, 600, 2_412],
    [-3, 3_012, 600, 0],
    [100, 500, 600, 0],
  ])("clamps %d into content %d / viewport %d → %d", (scroll, content, viewport, clamped) => {
    expect(clampScrollTop(scroll, content, viewport)).toBe(clamped);
  });

  it.each([
    [2_172, 600, 3_012, false],
    [2_173, 600, 3_012, true],
    [2_412, 600, 3_012, true],
    [2_000, 600, 3_012, false],
  ])("near the end at %d / %d / %d: %s", (scroll, viewport, content, near) => {
    expect(isNearEnd(scroll, viewport, content)).toBe(near);
  });

  it.each([
    [10, 0, { start: 0, end: 28 }, 0],
    [29, 0, { start: 0, end: 28 }, 0],
    [30, 300, { start: 2, end: 38 }, 11],
    [1_000, 0, { start: 0, end: 28 }, null],
  ])("pointer at y %d scrolled %d in %j is row %s", (y, scroll, range, row) => {
    expect(rowAtPointer(y, scroll, range)).toBe(row);
  });

  it.each([
    // Far away: centred.
    [500, 0, 600, 1_000, 500 * 30 - 285],
    // Just below the viewport: the least movement with two rows of margin.
    [20, 0, 600, 1_000, 21 * 30 + 60 - 600],
    // Already comfortably visible.
    [10, 0, 600, 1_000, 0],
    // Just above: margin of two rows.
    [9, 300, 600, 1_000, 210],
    // Centring near the end stays within the list.
    [999, 0, 600, 1_000, 1_000 * 30 - 600],
  ])("row %d from offset %d (viewport %d, %d rows) → %d", (row, scroll, viewport, rows, offset) => {
    expect(scrollOffsetForRow(row, scroll, viewport, rows)).toBe(offset);
  });
});
