import { describe, expect, it } from "vitest";
import { nextBlameRange, wantedRows } from "./blameBatching";
import { autoScrollStep, dropPlacement, editableLines, joinTexts, movedLines, savedText } from "./lineEditing";
import { patchLines } from "./patchLines.testSupport";

describe("joining lines", () => {
  it.each([
    ["two words", "foo", "bar", "foo bar", 4],
    ["the first ends with a blank", "foo ", "bar", "foo bar", 4],
    ["the second starts with a blank", "foo", "  bar", "foo  bar", 3],
    ["the first is empty", "", "bar", "bar", 0],
    ["the second is empty", "foo", "", "foo", 3],
  ])("%s", (_, first, second, text, caret) => {
    expect(joinTexts(first, second)).toEqual({ text, caret });
  });

  it("saves one row without trailing white space", () => {
    expect(savedText("a\nb  \t")).toBe("ab");
  });
});

describe("moving lines", () => {
  it.each([
    [2, 4, "after", "1 3 4 2 5"],
    [2, 4, "before", "1 3 2 4 5"],
    [4, 2, "before", "1 4 2 3 5"],
    [4, 2, "after", "1 2 4 3 5"],
    [3, 3, "after", "1 2 3 4 5"],
  ] as const)("line %d %s… line %d", (from, to, placement, expected) => {
    expect(movedLines(["1", "2", "3", "4", "5"], from, to, placement).join(" ")).toBe(expected);
  });

  it("drops before a row in its upper half and after it in the lower half", () => {
    expect(dropPlacement(105, 100, 22)).toBe("before");
    expect(dropPlacement(112, 100, 22)).toBe("after");
  });

  it.each([
    [0, 18],
    [28, 9],
    [54, 2],
    [56, 0],
  ])("scrolls %d px from the edge by %d px a frame", (distance, step) => {
    expect(autoScrollStep(distance)).toBe(step);
  });

  it("offers context and added lines with a new number, not removed ones", () => {
    const lines = patchLines(["@@ -1,3 +1,3 @@", " a", "-b", "+c", " d"].join("\n"));
    expect(editableLines(lines, [0, 1, 2, 3, 4]).map((line) => [line.kind, line.text, line.newLine])).toEqual([
      ["context", "a", 1],
      ["addition", "c", 2],
      ["context", "d", 3],
    ]);
  });
});

describe("blame batching", () => {
  it.each([
    ["nothing missing", [], null],
    ["gaps of up to 20 lines join", [5, 25, 45], { startLine: 5, endLine: 45 }],
    ["a gap past 20 ends the range", [5, 26], { startLine: 5, endLine: 5 }],
    ["at most 500 past the first", Array.from({ length: 60 }, (_, index) => 1 + index * 10), { startLine: 1, endLine: 501 }],
    ["unsorted and repeated lines", [9, 3, 3, 7], { startLine: 3, endLine: 9 }],
  ])("%s", (_, missing, range) => {
    expect(nextBlameRange(missing)).toEqual(range);
  });

  it("wants 30 rows above the viewport and 60 beyond it, 600 px when its height is unknown", () => {
    expect(wantedRows(22 * 100, 220, 1000)).toEqual({ first: 70, last: 170 });
    expect(wantedRows(0, null, 1000)).toEqual({ first: 0, last: 88 });
    expect(wantedRows(0, null, 10)).toEqual({ first: 0, last: 9 });
  });
});
