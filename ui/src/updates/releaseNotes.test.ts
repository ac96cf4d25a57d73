import { describe, expect, it } from "vitest";
import { parseReleaseHighlightsMarkdown, parseReleaseNotesMarkdown } from "./releaseNotes";

describe("release notes", () => {
  it.each([
    { name: "no body", body: null, blocks: [] },
    { name: "blank lines only", body: "\n \r\n", blocks: [] },
    {
      name: "headings of level 1 to 3, four # is text",
      body: "# One\n## Two\n### Three\n#### Four",
      blocks: [
        { kind: "heading", level: 1, text: "One" },
        { kind: "heading", level: 2, text: "Two" },
        { kind: "heading", level: 3, text: "Three" },
        { kind: "paragraph", text: "#### Four" },
      ],
    },
    { name: "a # without white space is text", body: "#hashtag", blocks: [{ kind: "paragraph", text: "#hashtag" }] },
    {
      name: "paragraph lines join with one space; CR LF and lone CR are line ends",
      body: "First line\r\nsecond line\rthird\n\nNext",
      blocks: [
        { kind: "paragraph", text: "First line second line third" },
        { kind: "paragraph", text: "Next" },
      ],
    },
    {
      name: "- and * items form one list; an indented line continues the last item",
      body: "- Faster start\n  on large repositories\n* Fewer prompts",
      blocks: [{ kind: "list", items: ["Faster start on large repositories", "Fewer prompts"] }],
    },
    {
      name: "an item closes the paragraph; an unindented line closes the list",
      body: "Intro\n- item\nAfter",
      blocks: [
        { kind: "paragraph", text: "Intro" },
        { kind: "list", items: ["item"] },
        { kind: "paragraph", text: "After" },
      ],
    },
    {
      name: "a heading closes the open list and paragraph",
      body: "- a\n## Fixes\n- b",
      blocks: [
        { kind: "list", items: ["a"] },
        { kind: "heading", level: 2, text: "Fixes" },
        { kind: "list", items: ["b"] },
      ],
    },
    { name: "an indented line with no list open is paragraph text", body: "  indented", blocks: [{ kind: "paragraph", text: "indented" }] },
    { name: "a bare dash is text", body: "-", blocks: [{ kind: "paragraph", text: "-" }] },
  ])("$name", ({ body, blocks }) => {
    expect(parseReleaseNotesMarkdown(body)).toEqual(blocks);
  });

  it.each([
    { body: "# Highlights\n- Faster", kept: [{ kind: "list", items: ["Faster"] }] },
    { body: "#  highlight \nText", kept: [{ kind: "paragraph", text: "Text" }] },
    { body: "## Highlights\nText", kept: [{ kind: "heading", level: 2, text: "Highlights" }, { kind: "paragraph", text: "Text" }] },
    { body: "Intro\n# Highlights", kept: [{ kind: "paragraph", text: "Intro" }, { kind: "heading", level: 1, text: "Highlights" }] },
    { body: "# Highlights of 1.2", kept: [{ kind: "heading", level: 1, text: "Highlights of 1.2" }] },
  ])("the installed-notes view drops only a leading level-1 Highlights title: %j", ({ body, kept }) => {
    expect(parseReleaseHighlightsMarkdown(body)).toEqual(kept);
  });
});
