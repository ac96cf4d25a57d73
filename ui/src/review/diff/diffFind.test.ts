import { describe, expect, it } from "vitest";
import { splitRows, unifiedRows } from "./diffRows";
import { findMatches, matchCountText, occurrences } from "./diffFind";
import { patchLines } from "./patchLines.testSupport";

describe("find in the current file", () => {
  it.each([
    ["case-insensitive by default", "Total total TOTAL", "total", false, [0, 6, 12]],
    ["with Match case", "Total total TOTAL", "total", true, [6]],
    ["non-overlapping", "aaaa", "aa", false, [0, 2]],
    ["nothing for an empty text", "abc", "", false, []],
  ])("finds occurrences %s", (_, text, query, matchCase, found) => {
    expect(occurrences(text, query, matchCase)).toEqual(found);
  });

  it("searches the shown code without prefixes, per line unified and per cell split, and trims the query", () => {
    const lines = patchLines(["@@ -1,2 +1,2 @@", " keep x", "-old x", "+new x"].join("\n"));
    const shown = lines.map((_, index) => index);
    expect(findMatches(lines, unifiedRows(lines, shown), "  x ", false).map((match) => [match.row, match.side, match.start])).toEqual([
      [1, "both", 5],
      [2, "both", 4],
      [3, "both", 4],
    ]);
    expect(findMatches(lines, splitRows(lines, shown), "x", false).map((match) => [match.row, match.side])).toEqual([
      [1, "left"],
      [1, "right"],
      [2, "left"],
      [2, "right"],
    ]);
    expect(findMatches(lines, unifiedRows(lines, shown), "@@", false)).toEqual([]);
  });

  it.each([
    [0, 0, "No matches"],
    [0, 3, "1/3"],
    [3, 3, "1/3"],
    [-1, 3, "3/3"],
  ])("counts position %d of %d as %s", (active, count, text) => {
    expect(matchCountText(active, count)).toBe(text);
  });
});
