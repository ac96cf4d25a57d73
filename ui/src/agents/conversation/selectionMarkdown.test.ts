// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { selectionMarkdown } from "./selectionMarkdown";

// The reply's HTML in the document, and a range from the start of the first text that holds
// `from` (at its offset) to the end of `to` in the first text after it that holds `to`.
function selected(html: string, from: string, to: string): Range {
  document.body.innerHTML = `<div class="conversation-markdown">${html}</div>`;
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  const texts: Text[] = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) texts.push(node as Text);
  const start = texts.findIndex((text) => text.data.includes(from));
  const end = texts.findIndex((text, index) => index >= start && text.data.includes(to));
  if (start < 0 || end < 0) throw new Error("the fixture does not hold the selection");
  const range = document.createRange();
  range.setStart(texts[start], texts[start].data.indexOf(from));
  range.setEnd(texts[end], texts[end].data.indexOf(to) + to.length);
  return range;
}

describe("a conversation selection as Markdown", () => {
  it.each([
    {
      name: "headings, paragraphs, emphasis and links",
      html: '<h2>Plan</h2>\n<p>Read <strong>the code</strong> and <em>then</em> see <a href="https://example.com/a">the docs</a>.</p>\n<p>Second paragraph.</p>',
      from: "Plan",
      to: "Second paragraph.",
      markdown: "## Plan\n\nRead **the code** and *then* see [the docs](https://example.com/a).\n\nSecond paragraph.",
    },
    {
      name: "inline code keeps its backticks escaped and loses its copy button",
      html: '<p>Run <code>a`b</code><button class="conversation-copy-inline">Copy</button> now.</p>',
      from: "Run",
      to: "now.",
      markdown: "Run `a\\`b` now.",
    },
    {
      name: "nested lists indent two blanks per level; ordered lists count from their start",
      html: "<ul>\n<li>one\n<ul>\n<li>inner</li>\n</ul>\n</li>\n<li>two</li>\n</ul>\n<ol start=\"3\">\n<li>third</li>\n<li>fourth</li>\n</ol>",
      from: "one",
      to: "fourth",
      markdown: "- one\n  - inner\n- two\n\n3. third\n4. fourth",
    },
    {
      name: "a quote is marked line by line",
      html: "<blockquote>\n<p>first</p>\n<p>second</p>\n</blockquote><p>after</p>",
      from: "first",
      to: "after",
      markdown: "> first\n>\n> second\n\nafter",
    },
    {
      name: "part of one paragraph is only that part",
      html: "<p>alpha beta gamma</p>",
      from: "beta",
      to: "beta",
      markdown: "beta",
    },
    {
      name: "inside one code block the code is copied as it is",
      html: '<div class="conversation-code-block"><pre><code>  let a = 1;\n  **not bold**\n</code></pre><button>Copy code</button></div>',
      from: "let",
      to: "bold**",
      markdown: "let a = 1;\n  **not bold**",
    },
    {
      name: "a code block among paragraphs is fenced",
      html: "<p>Before</p><pre><code>x = 1\n</code></pre><p>After</p>",
      from: "Before",
      to: "After",
      markdown: "Before\n\n```\nx = 1\n```\n\nAfter",
    },
    {
      name: "across table cells the touched rows and cells make a table, a short last row padded",
      html: "<table><thead><tr><th>Name</th><th>Size</th><th>Kind</th></tr></thead><tbody><tr><td>a|b</td><td>1</td><td>file</td></tr><tr><td>c</td><td>2</td><td>dir</td></tr></tbody></table>",
      from: "Name",
      to: "2",
      markdown: "| Name | Size | Kind |\n| --- | --- | --- |\n| a\\|b | 1 | file |\n| c | 2 |  |",
    },
    {
      name: "a whole table among paragraphs is a table too",
      html: "<p>Sizes:</p><table><tr><th>A</th><th>B</th></tr><tr><td>1</td><td>2</td></tr></table><p>End</p>",
      from: "Sizes:",
      to: "End",
      markdown: "Sizes:\n\n| A | B |\n| --- | --- |\n| 1 | 2 |\n\nEnd",
    },
  ])("$name", ({ html, from, to, markdown }) => {
    expect(selectionMarkdown(selected(html, from, to))).toBe(markdown);
  });
});

describe("a selection inside one row of a table", () => {
  it("gives that row's touched cells as a one-row table", () => {
    expect(selectionMarkdown(selected("<table><tr><th>A</th><th>B</th><th>C</th></tr><tr><td>1</td><td>2</td><td>3</td></tr></table>", "1", "2"))).toBe("| 1 | 2 |\n| --- | --- |");
  });
});
