// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { headingAnchor } from "./anchors";
import { Marked, type Token } from "marked";
import { columnWidths, documentBlocks, RENDER_BATCH, topLevelTokens, type Block } from "./blocks";
import { readFrontMatter } from "./frontMatter";
import { isMarkdownPath } from "./markdownPaths";

const shape = (text: string) => documentBlocks(text).map((block) => [block.kind, block.startLine, block.endLine]);
const element = (html: string) => {
  const holder = document.createElement("div");
  holder.innerHTML = html;
  return holder;
};

describe("Markdown paths", () => {
  it.each([
    ["README.md", true],
    ["docs/Guide.MARKDOWN", true],
    ["a.mdown", true],
    ["a.mkdn", true],
    ["a.mdwn", true],
    ["notes.txt", false],
    ["md/file", false],
    ["a.md.bak", false],
  ])("%s is Markdown: %s", (path, expected) => expect(isMarkdownPath(path)).toBe(expected));
});

describe("blocks of one version", () => {
  it("finds each top-level element's lines, dropping blank runs and normalising line breaks", () => {
    expect(shape("# Title\r\n\r\nFirst line\r\nsecond line\r\n\r\n\r\n- a\n- b\n\n```js\nx\n```\n")).toEqual([
      ["heading", 1, 1],
      ["paragraph", 3, 4],
      ["list", 7, 8],
      ["code", 10, 12],
    ]);
  });

  it("finds repeated sources from the end of the previous block", () => {
    expect(shape("same\n\nother\n\nsame\n").map(([, start]) => start)).toEqual([1, 3, 5]);
  });

  it("keeps line breaks as breaks and turns escaped inline tags back into tags", () => {
    const [block] = documentBlocks("one\ntwo &lt;b&gt;bold&lt;/b&gt; &lt;script&gt;");
    expect(block.sourceHtml).toContain("<br>");
    expect(block.sourceHtml).toContain("<b>bold</b>");
    expect(block.sourceHtml).toContain("&lt;script&gt;");
  });

  it("records the source line of list items, table rows and code lines", () => {
    const blocks = documentBlocks("intro\n\n- one\n- two\n  - nested\n\n| a | b |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |\n\n```\nx\ny\n```\n");
    const lines = (position: number, selector: string) => [...element(blocks[position].sourceHtml).querySelectorAll(selector)].map((node) => Number(node.getAttribute("data-line")));
    expect(lines(1, "li")).toEqual([3, 4, 5]);
    expect(lines(2, "tr")).toEqual([7, 9, 10]);
    expect(lines(3, ".md-code-line")).toEqual([13, 14]);
  });

  it("gives a mermaid code block its diagram text, in any case of the language", () => {
    const [diagram, code] = documentBlocks("```Mermaid\nflowchart LR\n  A --> B\n```\n\n```js\nx\n```");
    expect(diagram.mermaidSource).toBe("flowchart LR\n  A --> B");
    expect(code.mermaidSource).toBeNull();
  });

  it.each([["<pagebreak>"], ["<pagebreak/>"], ['<div style="page-break-after: always"></div>'], ["<div style='page-break-after:always;'></div>"]])("%s is a page break", (source) => {
    const [block] = documentBlocks(`${source}\n`);
    expect(block.pageBreak).toBe(true);
    expect(block.sourceHtml).toContain("md-page-break");
  });

  it("lists every heading with its depth and anchor under Contents for a [toc] block", () => {
    const [toc] = documentBlocks("[TOC]\n\n# Intro\n\n## Use `it`\n\n# Intro\n");
    const contents = element(toc.sourceHtml);
    expect(contents.querySelector(".md-toc-title")?.textContent).toBe("Contents");
    expect([...contents.querySelectorAll("li")].map((item) => [item.className, item.querySelector("a")?.getAttribute("href")])).toEqual([
      ["md-toc-depth-1", "#intro"],
      ["md-toc-depth-2", "#use-it"],
      ["md-toc-depth-1", "#intro-2"],
    ]);
  });

  it("gives a heading used twice the anchors intro and intro-2", () => {
    const anchors = documentBlocks("# Intro\n\ntext\n\n# Intro\n").flatMap((block) => [...element(block.sourceHtml).querySelectorAll("[data-anchor]")].map((node) => node.getAttribute("data-anchor")));
    expect(anchors).toEqual(["intro", "intro-2"]);
  });

  it("sets column widths as shares of their scores", () => {
    const [table] = documentBlocks("| a | description |\n|---|---|\n| 1 | a longer text in this column |\n");
    const widths = [...element(table.sourceHtml).querySelectorAll("col")].map((column) => column.getAttribute("style"));
    expect(widths).toHaveLength(2);
    expect(widths[0]).toMatch(/width: \d+\.\d+%/);
  });
});

describe("heading anchors", () => {
  it.each([
    ["Intro", "intro"],
    ["  Hello, World!  ", "hello-world"],
    ["A **bold** _move_ ~~x~~", "a-bold-move-x"],
    ["[Link](http://x.y) and ![img](a.png)", "link-and"],
    ["Use `code` <b>tags</b>", "use-code-tags"],
    ["--- a -- b ---", "a-b"],
    ["Ünïcode Wörds", "ünïcode-wörds"],
    ["!!!", "section"],
    ["", "section"],
  ])("%j becomes %j", (text, anchor) => expect(headingAnchor(text)).toBe(anchor));
});

describe("column widths", () => {
  it.each([
    // Longest word + 2 and 4 × √length, each between 6 and 48.
    [[["a"], ["b"]], [0.5, 0.5]],
    [[["x".repeat(100)], ["b"]], [48 / 54, 6 / 54]],
    [[["ab cd"], ["abcdefghij"]], [Math.max(6, 4 * Math.sqrt(5)) / (Math.max(6, 4 * Math.sqrt(5)) + 4 * Math.sqrt(10)), 4 * Math.sqrt(10) / (Math.max(6, 4 * Math.sqrt(5)) + 4 * Math.sqrt(10))]],
  ])("%j", (columns, expected) => {
    columnWidths(columns).forEach((width, position) => expect(width).toBeCloseTo(expected[position], 5));
  });
});

describe("front matter", () => {
  it("renders a leading metadata block as a Metadata / Value table", () => {
    const blocks = documentBlocks("---\ntitle: 'It''s'\ntags: \"a, b\"\nsummary: >-\n  folded\n  text\n# a comment\n\nempty:\n---\n# Body\n");
    expect(blocks.map((block) => [block.kind, block.startLine, block.endLine])).toEqual([
      ["frontMatter", 1, 10],
      ["heading", 11, 11],
    ]);
    const table = element(blocks[0].sourceHtml);
    expect([...table.querySelectorAll("th")].map((cell) => cell.textContent)).toEqual(["Metadata", "Value"]);
    expect([...table.querySelectorAll("tbody tr")].map((row) => [...row.children].map((cell) => cell.textContent))).toEqual([
      ["title", "It's"],
      ["tags", "a, b"],
      ["summary", "folded text"],
      ["empty", ""],
    ]);
  });

  it.each([
    ["a line that is no name with a value", "---\ntitle: x\njust words\n---\n"],
    ["a continuation with nothing before it", "---\n  indented\n---\n"],
    ["no closing line", "---\ntitle: x\n"],
    ["not on the first line", "\n---\ntitle: x\n---\n"],
  ])("is not front matter with %s", (_, text) => {
    expect(readFrontMatter(text)).toBeNull();
    expect(documentBlocks(text)[0]?.kind).not.toBe("frontMatter");
  });

  it("allows a byte-order mark", () => {
    expect(readFrontMatter("\uFEFF---\na: b\n---\nbody")?.entries).toEqual([{ name: "a", value: "b" }]);
    expect(shape("\uFEFF---\na: b\n---\nbody\n")).toEqual([
      ["frontMatter", 1, 3],
      ["paragraph", 4, 4],
    ]);
  });
});

describe("blocks sanitised together", () => {
  it.each([
    ["an unclosed raw tag", "<div>\n\nafter the div\n\n- item\n"],
    ["a stray table", "<table>\n\nfirst\n\nsecond\n"],
  ])("keep each block's own content with %s", (_, markdown) => {
    const blocks = documentBlocks(markdown);
    expect(blocks.length).toBeGreaterThan(1);
    for (const block of blocks.slice(1)) expect(block.sourceHtml).not.toBe("");
  });
});

describe("lexing a long document in chunks", () => {
  // Each case follows a few sections of filler, so that a small chunk size cuts before every
  // heading that follows a blank line, and ends with one more section after the tricky part.
  const filler = (count: number) => Array.from({ length: count }, (_, n) => `## Filler ${n}\n\nText of filler ${n}, long enough.\n\n- one\n- two\n`).join("\n");
  const cases: [string, string][] = [
    ["a fence holding a heading after a blank line", "```\ncode\n\n# not a heading\n```\n"],
    ["a longer fence holding a shorter one", "````md\n```\n\n# inside\n```\n````\n"],
    ["a tilde fence left open to the end", "~~~\nopen\n\n# still code\n"],
    ["raw HTML holding a heading", "<pre>\nraw\n\n# inside pre\n</pre>\n"],
    ["an HTML comment over blank lines", "<!--\nnote\n\n# hidden\n-->\n"],
    ["a list item holding a fence", "- item\n\n  ```\n  code\n\n# after\n  ```\n"],
    ["a quote followed by a heading", "> quoted\n\n# heading\n"],
    ["a list followed by a heading", "- a\n- b\n\n# heading\n\ntext\n"],
    ["indented code followed by a heading", "    code\n\n    more\n\n# heading\n"],
    ["a table followed by a heading", "| a | b |\n|---|---|\n| 1 | 2 |\n\n# heading\n"],
    ["a setext heading and a reference definition", "Title\n=====\n\n[ref]: https://example.com\n\n# heading [ref]\n"],
    ["an empty heading", "text\n\n#\n\n# next\n"],
  ];
  it.each(cases)("gives the whole document's blocks for %s", (_, tricky) => {
    const text = `${filler(4)}\n${tricky}\n${filler(3)}\n## Last\n\nend\n`;
    const chunks = topLevelTokens(text, 40).map((token) => [token.type, token.raw]);
    expect(chunks).toEqual(new Marked({ gfm: true, breaks: true }).lexer(text).map((token) => [token.type, token.raw]));
  });
});

describe("blocks rendered when first read", () => {
  // More blocks than a few batches hold, with a table of contents, repeated headings (their
  // anchors are counted over the whole document) and raw HTML that does not close in one batch.
  const sections = Array.from({ length: 3 * RENDER_BATCH }, (_, n) => (n === RENDER_BATCH + 3 ? "<div>\n\nafter an open div" : `## Part ${n % 7}\n\nText of part ${n} with \`code\`.`));
  const text = `[TOC]\n\n${sections.join("\n\n")}\n`;
  const htmlOf = (order: "forward" | "backward") => {
    const blocks = documentBlocks(text);
    const read = order === "forward" ? blocks : [...blocks].reverse();
    for (const block of read) void block.sourceHtml;
    return blocks.map((block) => block.sourceHtml);
  };

  it("gives every block the same HTML whichever block is read first", () => {
    const forward = htmlOf("forward");
    expect(htmlOf("backward")).toEqual(forward);
    expect(forward.every((html) => html !== "")).toBe(true);
    // The 21st "Part 3" lies in the third batch.
    expect(forward.filter((html) => html.includes('data-anchor="part-3-21"'))).toHaveLength(1);
    expect(forward[0]).toContain('href="#part-6-');
  });
});

describe("two versions lexed together", () => {
  const sections = (count: number, changed: number) => Array.from({ length: count }, (_, n) => `## Section ${n}\n\n${n === changed ? "Changed" : "Plain"} text of ${n}.\n\n- item ${n}\n`).join("\n");
  it.each([
    ["one section changed", sections(300, -1), sections(300, 131)],
    ["a section added at the top", sections(300, -1), `# New\n\nfirst\n\n${sections(300, -1)}`],
    ["an open fence added in the middle", sections(300, -1), sections(300, -1).replace("## Section 150", "```\n## Section 150")],
  ])("give the second the blocks it has alone: %s", (_, older, newer) => {
    const describeBlocks = (blocks: Block[]) => blocks.map((block) => [block.kind, block.startLine, block.endLine, block.sourceHtml]);
    const lexed = new Map<string, Token[]>();
    documentBlocks(older, lexed);
    expect(describeBlocks(documentBlocks(newer, lexed))).toEqual(describeBlocks(documentBlocks(newer)));
    expect(lexed.size).toBeGreaterThan(1);
  });
});
