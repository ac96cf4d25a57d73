// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import type { PatchLine } from "../../ipc/generated/commandResults";
import { renderedModel, type ShownBlock } from "./renderedModel";
import { commonSubsequence, LCS_CELL_LIMIT, wordsOf } from "./words";

/** The whole-file patch of two texts: equal lines as context, the rest as one change per gap. */
function patchOf(oldText: string, newText: string): { lines: PatchLine[] } {
  const oldLines = oldText.replace(/\n$/, "").split("\n");
  const newLines = newText.replace(/\n$/, "").split("\n");
  const common = commonSubsequence(oldLines, newLines) ?? { left: [], right: [] };
  const lines: PatchLine[] = [];
  let i = 0;
  let j = 0;
  const line = (kind: PatchLine["kind"], content: string, oldLine: number | null, newLine: number | null): PatchLine => ({ kind, content, oldLine, newLine, lineEnding: "lf" });
  while (i < oldLines.length || j < newLines.length) {
    if (i < oldLines.length && j < newLines.length && common.left[i] && common.right[j]) {
      lines.push(line("context", ` ${oldLines[i]}`, i + 1, j + 1));
      i += 1;
      j += 1;
      continue;
    }
    while (i < oldLines.length && !common.left[i]) lines.push(line("deletion", `-${oldLines[i]}`, ++i, null));
    while (j < newLines.length && !common.right[j]) lines.push(line("addition", `+${newLines[j]}`, null, ++j));
  }
  return { lines };
}

const model = (oldText: string, newText: string) => renderedModel(oldText, newText, patchOf(oldText, newText));
const marks = (html: string, side: "add" | "del") => [...new DOMParser().parseFromString(html, "text/html").querySelectorAll(`mark.md-${side}`)].map((mark) => mark.textContent);
const text = (html: string) => new DOMParser().parseFromString(html, "text/html").body.textContent?.replace(/\s+/g, " ").trim();
const rowShape = (oldText: string, newText: string) => model(oldText, newText).split.map((row) => [row.left?.block.kind ?? null, row.left?.tone ?? null, row.right?.block.kind ?? null, row.right?.tone ?? null]);

describe("alignment of the two versions", () => {
  it.each([
    ["equal blocks face each other", "# A\n\ntext\n", "# A\n\ntext\n", [["heading", "context", "heading", "context"], ["paragraph", "context", "paragraph", "context"]]],
    ["a changed paragraph faces its old version", "# A\n\nthe quick brown fox\n", "# A\n\nthe quick red fox\n", [["heading", "context", "heading", "context"], ["paragraph", "deletion", "paragraph", "addition"]]],
    ["an inserted block stands alone", "# A\n\nend\n", "# A\n\nnew words here\n\nend\n", [["heading", "context", "heading", "context"], [null, null, "paragraph", "addition"], ["paragraph", "context", "paragraph", "context"]]],
    ["a removed block stands alone", "one\n\ngone words\n\nthree\n", "one\n\nthree\n", [["paragraph", "context", "paragraph", "context"], ["paragraph", "deletion", null, null], ["paragraph", "context", "paragraph", "context"]]],
    ["a paragraph replaced by a list pairs with it", "intro\n\nold text here\n", "intro\n\n- first\n- second\n", [["paragraph", "context", "paragraph", "context"], ["paragraph", "deletion", "list", "addition"]]],
  ])("%s", (_, oldText, newText, expected) => expect(rowShape(oldText, newText)).toEqual(expected));

  it("puts a new block before an unchanged one that moves down", () => {
    expect(rowShape("keep this\n", "added block\n\nkeep this\n")).toEqual([
      [null, null, "paragraph", "addition"],
      ["paragraph", "context", "paragraph", "context"],
    ]);
  });
});

describe("word marks", () => {
  it("marks only the changed word of a paragraph", () => {
    const [row] = model("the quick brown fox jumps\n", "the quick red fox jumps\n").split;
    expect(marks(row.left?.html ?? "", "del")).toEqual(["brown"]);
    expect(marks(row.right?.html ?? "", "add")).toEqual(["red"]);
    expect(text(row.right?.html ?? "")).toBe("the quick red fox jumps");
  });

  it("marks a paragraph replaced by a list as a whole added list", () => {
    const row = model("intro\n\nold text here\n", "intro\n\n- first\n- second\n").split[1];
    expect(marks(row.right?.html ?? "", "add")).toEqual(["first", "second"]);
    expect(marks(row.left?.html ?? "", "del")).toEqual(["old text here"]);
  });

  it("compares lists item by item and marks the changed item", () => {
    const row = model("- alpha one\n- beta two\n- gamma three\n", "- alpha one\n- beta 2\n- gamma three\n- delta four\n").split[0];
    const page = new DOMParser().parseFromString(row.right?.html ?? "", "text/html");
    expect([...page.querySelectorAll("li")].map((item) => item.classList.contains("md-changed"))).toEqual([false, true, false, true]);
    expect(marks(row.right?.html ?? "", "add")).toEqual(["2", "delta four"]);
  });

  it("marks the changed lines of a code block in its gutter, not its words", () => {
    const row = model("```\na = 1\nb = 2\n```\n", "```\na = 1\nb = 3\n```\n").split[0];
    const page = new DOMParser().parseFromString(row.right?.html ?? "", "text/html");
    expect([...page.querySelectorAll(".md-code-line")].map((line) => line.classList.contains("md-code-add"))).toEqual([false, true]);
    expect(marks(row.right?.html ?? "", "add")).toEqual([]);
  });

  it("marks the changed cells of a table and their rows", () => {
    const row = model("| a | b |\n|---|---|\n| one | two |\n", "| a | b |\n|---|---|\n| one | three |\n").split[0];
    expect(marks(row.right?.html ?? "", "add")).toEqual(["three"]);
    expect(new DOMParser().parseFromString(row.right?.html ?? "", "text/html").querySelector("tbody tr")?.classList.contains("md-changed")).toBe(true);
  });

  it("does not count character entities as words", () => {
    const [row] = model("fish &amp; chips today\n", "fish &amp; chips tonight\n").split;
    expect(marks(row.right?.html ?? "", "add")).toEqual(["tonight"]);
  });
});

describe("unified and result layouts", () => {
  const unified = (oldText: string, newText: string) => model(oldText, newText).unified.map((block: ShownBlock) => [block.block.kind, block.tone, marks(block.html, "del"), marks(block.html, "add")]);

  it.each([
    ["a changed paragraph is one block, the lost word before the one that follows it", "the quick brown fox\n", "the quick red fox\n", [["paragraph", "combined", ["brown"], ["red"]]]],
    ["a word lost at the end goes last", "one two three\n", "one two\n", [["paragraph", "combined", ["three"], []]]],
    ["a paragraph replaced by a list shows as two blocks", "old text here\n", "- first\n- second\n", [["paragraph", "deletion", ["old text here"], []], ["list", "addition", [], ["first", "second"]]]],
    ["equal blocks are context", "same\n", "same\n", [["paragraph", "context", [], []]]],
  ])("%s", (_, oldText, newText, expected) => expect(unified(oldText, newText)).toEqual(expected));

  it("shows lost list items in the combined list", () => {
    const [block] = model("- keep\n- drop this\n", "- keep\n").unified;
    expect(block.tone).toBe("combined");
    expect(marks(block.html, "del")).toEqual(["drop this"]);
  });

  it("shows only the new version's blocks, unmarked, in the result", () => {
    const { result } = model("# A\n\nold words\n", "# A\n\nnew words\n\n- item\n");
    expect(result.map((block) => block.block.kind)).toEqual(["heading", "paragraph", "list"]);
    expect(result.every((block) => !block.html.includes("md-change"))).toBe(true);
  });
});

describe("bounded word matching", () => {
  const words = (count: number, salt = "") => Array.from({ length: count }, (_, index) => `w${index}${salt}`);

  it("keeps one changed word of a 100,000-word paragraph precise", () => {
    const before = words(100_000);
    const after = [...before];
    after[50_000] = "changed";
    const common = commonSubsequence(before, after);
    expect(common?.right.filter((kept) => !kept)).toHaveLength(1);
  });

  it("gives up past the bound, so the caller marks the block whole", () => {
    expect(commonSubsequence(words(3000, "a"), words(3000, "b"))).toBeNull();
    expect(commonSubsequence(words(1000, "a"), words(1000, "b"), LCS_CELL_LIMIT)).not.toBeNull();
  });

  it("marks a rewritten 100,000-word paragraph whole without comparing it", () => {
    const before = words(100_000, "a").join(" ");
    const after = words(100_000, "b").join(" ");
    const [row] = model(`${before}\n`, `${after}\n`).split;
    expect(row.right?.html.startsWith('<div class="md-whole-change md-whole-add">')).toBe(true);
    // jsdom parses a megabyte of markup slowly on a loaded machine.
  }, 60_000);

  it.each([
    ["words with inner marks", "don't re-use a/b path_name", ["don't", "re-use", "a/b", "path_name"]],
    ["punctuation is one word per character", "end.)", ["end", ".", ")"]],
    ["letters of any script", "Grüße 東京 42", ["Grüße", "東京", "42"]],
  ])("words: %s", (_, input, expected) => expect(wordsOf(input)).toEqual(expected));
});
