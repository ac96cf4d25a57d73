import { describe, expect, it } from "vitest";
import { insertPageBreakSteps, PAGE_BREAK_LINE, removePageBreakSteps, sourceLines, type PageBreakStep } from "./pageBreakEdits";

/** `lines` after the steps, as the backend's line edits make them. */
function linesAfter(lines: readonly string[], steps: readonly PageBreakStep[]): string[] {
  const result = [...lines];
  for (const step of steps) {
    const at = step.line.newLine - 1;
    if (result[at] !== step.line.text) throw new Error(`line ${step.line.newLine} is not "${step.line.text}"`);
    if (step.action === "split") result.splice(at, 1, step.left, step.right);
    else if (step.action === "mergeWithPrevious") result.splice(at - 1, 2, step.newContent);
    else result.splice(at, 2, step.newContent);
  }
  return result;
}

const editable = () => "context" as const;

describe("insertPageBreakSteps", () => {
  it.each([
    ["a blank line follows, then the next block", ["para", "", "next"], 1, ["para", "", PAGE_BREAK_LINE, "", "next"], 2],
    ["two blank lines follow", ["para", "", "", "next"], 1, ["para", "", PAGE_BREAK_LINE, "", "next"], 1],
    ["the block ends the file", ["# Title", "", "para"], 3, ["# Title", "", "para", "", PAGE_BREAK_LINE], 2],
    ["the next block follows at once", ["- item", "# Next"], 1, ["- item", "", PAGE_BREAK_LINE, "", "# Next"], 3],
    ["a blank line ends the file", ["para", ""], 1, ["para", "", PAGE_BREAK_LINE], 1],
  ])("%s", (_title, lines, endLine, expected, count) => {
    const steps = insertPageBreakSteps(lines, editable, endLine);
    expect(steps).not.toBeNull();
    expect(steps?.length).toBe(count);
    expect(linesAfter(lines, steps ?? [])).toEqual(expected);
  });

  it("names each line it splits as the earlier steps leave it", () => {
    const steps = insertPageBreakSteps(["- item", "# Next"], editable, 1) ?? [];
    expect(steps.map((step) => [step.line.newLine, step.line.kind, step.line.text])).toEqual([
      [1, "context", "- item"],
      [2, "addition", ""],
      [3, "addition", PAGE_BREAK_LINE],
    ]);
  });

  it("offers nothing where a line to edit cannot be edited", () => {
    expect(insertPageBreakSteps(["para", "", "next"], () => null, 1)).toBeNull();
    expect(insertPageBreakSteps(["para"], editable, 2)).toBeNull();
  });

  it("splits the block's own line when the blank line after it cannot be edited", () => {
    const lines = ["para", "", "next"];
    const steps = insertPageBreakSteps(lines, (line) => (line === 2 ? null : "addition"), 1) ?? [];
    expect(steps[0]).toMatchObject({ action: "split", line: { newLine: 1, text: "para" } });
    expect(linesAfter(lines, steps)).toEqual(["para", "", PAGE_BREAK_LINE, "", "next"]);
  });
});

describe("removePageBreakSteps", () => {
  it.each([
    ["between blank lines", ["para", "", PAGE_BREAK_LINE, "", "next"], 3, ["para", "", "", "next"]],
    ["on the first line", [PAGE_BREAK_LINE, "", "next"], 1, ["", "next"]],
    ["the only line", [PAGE_BREAK_LINE], 1, null],
  ])("%s", (_title, lines, line, expected) => {
    const steps = removePageBreakSteps(lines, editable, line);
    expect(steps === null ? null : linesAfter(lines, steps)).toEqual(expected);
  });
});

describe("sourceLines", () => {
  it("drops only the piece after a final line break", () => {
    expect(sourceLines("a\r\nb\n")).toEqual(["a", "b"]);
    expect(sourceLines("a\n\n")).toEqual(["a", ""]);
    expect(sourceLines("a")).toEqual(["a"]);
  });
});
