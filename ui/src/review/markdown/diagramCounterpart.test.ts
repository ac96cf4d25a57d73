import { describe, expect, it } from "vitest";
import type { Block } from "./blocks";
import { diagramCounterpart } from "./diagramCounterpart";
import type { ShownBlock, ShownSplitRow } from "./renderedModel";

const shown = (side: "old" | "new", mermaidSource: string | null, kind = mermaidSource === null ? "paragraph" : "code"): ShownBlock => ({
  key: `${side}:1`,
  side,
  tone: "context",
  html: "",
  block: { id: "1:3:0", kind, source: "", startLine: 1, endLine: 3, sourceHtml: "", mermaidSource, pageBreak: false } satisfies Block,
});
const row = (left: ShownBlock | null, right: ShownBlock | null): ShownSplitRow => ({ key: "row", left, right });

describe("diagramCounterpart", () => {
  it.each([
    ["a changed diagram, from the new side", row(shown("old", "A --> B"), shown("new", "A --> C")), "new", { source: "A --> B", label: "Before" }],
    ["a changed diagram, from the old side", row(shown("old", "A --> B"), shown("new", "A --> C")), "old", { source: "A --> C", label: "After" }],
    ["the same diagram on both sides", row(shown("old", "A --> B"), shown("new", "A --> B")), "new", null],
    ["an added diagram", row(null, shown("new", "A --> C")), "new", null],
    ["a diagram facing a paragraph", row(shown("old", null), shown("new", "A --> C")), "new", null],
    ["a paragraph facing a diagram", row(shown("old", "A --> B"), shown("new", null)), "new", null],
  ] as const)("%s", (_title, given, side, expected) => {
    expect(diagramCounterpart(given, side)).toEqual(expected);
  });
});
