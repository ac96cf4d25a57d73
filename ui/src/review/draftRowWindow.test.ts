import { describe, expect, it } from "vitest";
import { entry } from "./reviewFixtures.testSupport";
import { draftBuckets, sectionModel, sectionRows } from "./draftBuckets";
import { DRAWN_WHOLE_ROWS, FILE_ROW_PX, FOLDER_ROW_PX, drawnPieces, drawnRows, rowTops, scrollShowing } from "./draftRowWindow";

const rowsOf = (count: number, folders: number) => {
  const entries = Array.from({ length: count }, (_, i) => entry(`dir${i % folders}/file${i}.txt`));
  return sectionRows(sectionModel(draftBuckets(entries).unstaged), "tree", new Set());
};

describe("the rows of a draft section in the page", () => {
  it("draws a short list whole, however it is scrolled", () => {
    const tops = rowTops(rowsOf(DRAWN_WHOLE_ROWS - 10, 10));
    expect(drawnRows(tops, 5000, 300)).toEqual({ first: 0, end: DRAWN_WHOLE_ROWS });
  });

  it("draws of 5,000 files the rows within a margin of the view, folders and files by their heights", () => {
    const rows = rowsOf(5000, 100);
    const tops = rowTops(rows);
    expect(tops.at(-1)).toBe(100 * FOLDER_ROW_PX + 5000 * FILE_ROW_PX);
    const { first, end } = drawnRows(tops, 34_000, 600);
    expect(tops[first]).toBeLessThanOrEqual(34_000 - 800);
    expect(tops[end]).toBeGreaterThanOrEqual(34_000 + 600 + 800);
    expect(end - first).toBeLessThan(100);
    expect(drawnRows(tops, 0, 0).first).toBe(0);
    expect(drawnRows(tops, tops.at(-1)!, 600).end).toBe(rows.length);
  });

  it.each([
    { name: "a row above the view", index: 2, scrollTop: 500, expected: FOLDER_ROW_PX + FILE_ROW_PX },
    { name: "a row below it", index: 40, scrollTop: 0, expected: 2 * FOLDER_ROW_PX + 39 * FILE_ROW_PX - 300 },
    { name: "a row in it", index: 5, scrollTop: 100, expected: 100 },
  ])("scrolls $name into the view and no further", ({ index, scrollTop, expected }) => {
    // dir0 and dir1 of 20 files each, each folder's row before its files: row 40 is dir1's 19th.
    const tops = rowTops(rowsOf(40, 2));
    expect(scrollShowing(tops, index, scrollTop, 300)).toBe(expected);
  });

  it.each([
    { name: "the rows in the window between two spaces", kept: [], expected: ["space 0-10", "10", "11", "space 12-40"] },
    { name: "a kept row above the window", kept: [3], expected: ["space 0-3", "3", "space 4-10", "10", "11", "space 12-40"] },
    { name: "a kept row below it, at the very end", kept: [39, -1], expected: ["space 0-10", "10", "11", "space 12-39", "39"] },
    { name: "a kept row already in it", kept: [11, 11], expected: ["space 0-10", "10", "11", "space 12-40"] },
  ])("draws $name, the spaces as tall as the rows they stand for", ({ kept, expected }) => {
    // dir0 and dir1 of 19 files each: 40 rows.
    const tops = rowTops(rowsOf(38, 2));
    const pieces = drawnPieces(tops, 10, 12, kept);
    const names = pieces.map((piece, i) => {
      if (piece.kind === "row") return String(piece.index);
      const following = pieces[i + 1];
      const to = following?.kind === "row" ? following.index : tops.length - 1;
      expect(piece.height).toBe(tops[to] - tops[piece.from]);
      return `space ${piece.from}-${to}`;
    });
    expect(names).toEqual(expected);
  });
});
