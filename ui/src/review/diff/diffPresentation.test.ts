import { describe, expect, it } from "vitest";
import { visibleLineIndexes } from "../patchPresentation";
import { requestedContextLines } from "../reviewDiffStore";
import { modifiedPairs, splitRows, unifiedRows } from "./diffRows";
import { HIGHLIGHT_CELL_LIMIT, lineHighlights } from "./inlineHighlights";
import { patchLines } from "./patchLines.testSupport";

const cut = (text: string, ranges: { start: number; end: number }[]) => ranges.map((range) => text.slice(range.start, range.end));

describe("inline highlights", () => {
  it.each([
    ["a renamed variable: only the variable", "const total = count + 1;", "const sum = count + 1;", ["total"], ["sum"]],
    ["two changed words joined across the blank between them", "let a b = 1", "let x y = 1", ["a b"], ["x y"]],
    ["an inserted word", "return value;", "return old value;", [], ["old"]],
    ["a rewritten line, under 45 percent shared", "alpha beta gamma", "one two three four", [], []],
    ["identical texts", "same", "same", [], []],
  ])("%s", (_, oldText, newText, deleted, added) => {
    const ranges = lineHighlights(oldText, newText);
    expect(cut(oldText, ranges.deletion)).toEqual(deleted);
    expect(cut(newText, ranges.addition)).toEqual(added);
  });

  it("highlights nothing past the table limit", () => {
    const words = (count: number, word: string) => Array.from({ length: count }, (_, index) => `${word}${index}`).join(" ");
    const side = Math.ceil(Math.sqrt(HIGHLIGHT_CELL_LIMIT) / 2) + 10;
    expect(lineHighlights(words(side, "a"), `${words(side, "a")} tail`)).toEqual({ deletion: [], addition: [] });
  });
});

describe("hunk presentation with extra context", () => {
  const context = (count: number, from: number) => Array.from({ length: count }, (_, index) => ` c${from + index}`);
  const patch = patchLines(["@@ -1,40 +1,40 @@", ...context(15, 1), "-x", "+y", ...context(15, 16), "@@ -60,40 +60,40 @@", ...context(15, 60), "-p", "+q", ...context(15, 75)].join("\n"));
  const around = (extra: Map<number, number>) => visibleLineIndexes(patch, 3, extra).filter((index) => patch[index].kind === "context").length;

  it("shows 3 context lines on each side of a change, and 13 after ten more on that hunk", () => {
    expect(around(new Map())).toBe(12);
    expect(around(new Map([[1, 10]]))).toBe(6 + 26);
  });

  it("asks the backend for 3 + 8 + the largest extra context, or everything in full mode", () => {
    expect(requestedContextLines({ displayMode: "hunk", extraContext: new Map() })).toBe(11);
    expect(requestedContextLines({ displayMode: "hunk", extraContext: new Map([[1, 10], [0, 5]]) })).toBe(21);
    expect(requestedContextLines({ displayMode: "full", extraContext: new Map([[1, 10]]) })).toBe(100000);
  });

  it("shows every line in full mode", () => {
    expect(visibleLineIndexes(patch, 3, new Map(), true)).toHaveLength(patch.length);
  });
});

describe("rows", () => {
  const patch = patchLines(["#diff --git a/f b/f", "@@ -1,5 +1,4 @@", " a", "-b", "-c", "-d", "+B", " e", "\\ No newline at end of file"].join("\n"));
  const shown = patch.map((_, index) => index);

  it("pairs the i-th deletion with the i-th addition in the split view, a missing side empty", () => {
    expect(splitRows(patch, shown)).toEqual([
      { kind: "wide", index: 0 },
      { kind: "wide", index: 1 },
      { kind: "pair", left: 2, right: 2 },
      { kind: "pair", left: 3, right: 6 },
      { kind: "pair", left: 4, right: null },
      { kind: "pair", left: 5, right: null },
      { kind: "pair", left: 7, right: 7 },
      { kind: "wide", index: 8 },
    ]);
  });

  it("keeps one row per line in the unified view, headers full width", () => {
    expect(unifiedRows(patch, shown).map((row) => row.kind)).toEqual(["wide", "wide", "line", "line", "line", "line", "line", "line", "wide"]);
  });

  it("marks the first min(deletions, additions) of a block as modified pairs", () => {
    expect(modifiedPairs(patch, shown)).toEqual([[3, 6]]);
  });
});
