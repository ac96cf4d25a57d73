import { describe, expect, it } from "vitest";
import { selectionKind, selectionLine } from "./diffSelection";

const row = (kind: string, newLine: number | null = null, text = "x") => ({ kind, newLine, text });

describe("a diff selection handed to an agent", () => {
  it.each([
    { rows: [row("addition"), row("addition")], kind: "added" },
    { rows: [row("deletion")], kind: "removed" },
    { rows: [row("addition"), row("deletion")], kind: "mixed" },
    { rows: [row("context")], kind: "mixed" },
    { rows: [row("hunk"), row("addition")], kind: "added" },
    { rows: [], kind: "mixed" },
  ])("rows $rows.length give $kind", ({ rows, kind }) => {
    expect(selectionKind(rows)).toBe(kind);
  });

  it("knows the line only within one row", () => {
    expect(selectionLine([row("addition", 7, "let a = 1;")])).toEqual({ lineNumber: 7, fullLine: "let a = 1;" });
    expect(selectionLine([row("deletion", null, "gone")])).toEqual({ lineNumber: null, fullLine: "gone" });
    expect(selectionLine([row("addition", 1), row("addition", 2)])).toEqual({ lineNumber: null, fullLine: null });
  });
});
