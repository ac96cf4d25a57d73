import { Marked } from "marked";
import { describe, expect, it } from "vitest";
import { lexerShortcuts } from "./lexerShortcuts";

const options = { gfm: true, breaks: true, async: false } as const;
const plain = new Marked(options);
const quick = new Marked(options, lexerShortcuts);

const sameTokens = (source: string) => expect(JSON.stringify(quick.lexer(source)), JSON.stringify(source)).toBe(JSON.stringify(plain.lexer(source)));

describe("the lexer's shortcuts", () => {
  it.each([
    ["setext headings", "Title\n===\n\ntext\n\nTwo lines\nof title\n  ---  \n"],
    ["an underline after a blank line is a rule", "para\n\n---\n"],
    ["an underline indented four spaces is text", "x\n    ===\n"],
    ["an underline at the very end", "T\n="],
    ["a list before an underline", "- a\n---\n"],
    ["a quote before an underline", "> q\n===\n"],
    ["a blank line of spaces", "Para one\n \t \nTitle\n  ---  \n\nrest"],
    ["tables", "| a | b |\n|---|:-:|\n| 1 | 2 |\n\na | b\n-- | --\n1 | 2\n\nnot | a table\n+-- | --\n"],
    ["html blocks", "<div>\nx\n</div>\n\n   <!-- note -->\n\n    <p>code</p>\n"],
    ["quotes and rules", "> quoted\ncontinued\n\n   > three spaces\n\n***\n_ _ _\n - - -\n"],
    ["a long reply of short paragraphs", "The reader turns each line into an event. xxxxxxxx\n\n".repeat(40)],
    ["fences and lists holding them", "```\n===\n```\n\n- item\n  ---\n- > q\n  <b>x</b>\n"],
  ])("lex %s as the lexer itself does", (_name, source) => sameTokens(source));

  it("lex any mix of the characters that start blocks as the lexer itself does", () => {
    const alphabet = ["=", "-", "|", ":", ">", "<", "div>", " ", "   ", "\n", "\n\n", "\t", "a", "word", "*", "_", "#", "```", "1.", "+"];
    let seed = 7;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648);
    for (let round = 0; round < 1500; round += 1) {
      let source = "";
      const length = 1 + (next() % 30);
      for (let i = 0; i < length; i += 1) source += alphabet[next() % alphabet.length];
      sameTokens(source);
    }
  });
});
