import { describe, expect, it } from "vitest";
import { unifiedRows } from "./diffRows";
import { minimapMarkers, minimapScrollTop, minimapViewport } from "./minimapModel";
import { patchLines } from "./patchLines.testSupport";

const all = (lines: readonly unknown[]) => lines.map((_, index) => index);

describe("the minimap's markers", () => {
  it.each([
    [
      "a modified line is a deletion and a modification at their own lines",
      ["@@ -1,3 +1,3 @@", " a", "-b", "+B", " c"],
      [
        ["deletion", (1 / 3) * 100],
        ["modification", (1 / 3) * 100],
      ],
    ],
    [
      "additions beyond the deletions of a block are additions",
      ["@@ -1,2 +1,4 @@", " a", "-b", "+B", "+C", "+D"],
      [
        ["deletion", 25],
        ["modification", 25],
        ["addition", 50],
        ["addition", 75],
      ],
    ],
    [
      "a context line ends the block, so a later addition is not paired with an earlier deletion",
      ["@@ -1,3 +1,3 @@", "-a", " b", "+c", " d"],
      [
        ["deletion", 0],
        ["addition", (1 / 3) * 100],
      ],
    ],
    ["a file of context only has none", ["@@ -1,2 +1,2 @@", " a", " b"], []],
  ])("%s", (_, text, expected) => {
    const lines = patchLines(text.join("\n"));
    expect(minimapMarkers(lines, all(lines)).map((marker) => [marker.kind, marker.top])).toEqual(expected);
  });

  it("places markers by the largest old or new line number of the file, hidden lines left out", () => {
    const lines = patchLines(["@@ -10,3 +10,2 @@", " keep", "-gone", " end", "@@ -98,3 +97,3 @@", " x", "-y", "+Y", " z"].join("\n"));
    const shownFirstHunk = [0, 1, 2, 3];
    // The largest number is the old line 100: "gone" (old line 11) sits at 10 percent.
    expect(minimapMarkers(lines, shownFirstHunk)).toEqual([{ kind: "deletion", top: 10 }]);
  });
});

describe("the minimap's viewport", () => {
  const lines = patchLines(["@@ -1,10 +1,10 @@", ...Array.from({ length: 10 }, (_, line) => ` l${line + 1}`)].join("\n"));
  const rows = unifiedRows(lines, all(lines));

  it.each([
    ["the rows in view give their line range", 1, 5, { top: 0, height: 50 }],
    ["a header row in view counts as the first line after it", 0, 3, { top: 0, height: 30 }],
    ["the last rows of the file", 6, 10, { top: 50, height: 50 }],
  ])("%s", (_, first, last, expected) => {
    expect(minimapViewport(lines, rows, first, last, { top: 0, height: 0, contentHeight: 0 })).toEqual(expected);
  });

  it("falls back to the scroll position when no row has a line number", () => {
    const headersOnly = patchLines("@@ -0,0 +0,0 @@");
    expect(minimapViewport(headersOnly, unifiedRows(headersOnly, [0]), 0, 0, { top: 100, height: 200, contentHeight: 1000 })).toEqual({ top: 10, height: 20 });
  });
});

describe("a click on the minimap", () => {
  it.each([
    ["centres the clicked point", 0.5, 1000, 200, 400],
    ["stops at the top", 0.05, 1000, 200, 0],
    ["stops at the bottom", 1, 1000, 200, 800],
    ["stays at the top when everything fits", 0.7, 100, 200, 0],
  ])("%s", (_, ratio, content, viewport, top) => {
    expect(minimapScrollTop(ratio, content, viewport)).toBe(top);
  });
});
