import { describe, expect, it } from "vitest";
import { replyChunks } from "./replyChunks";

const paragraph = (n: number) => `Paragraph ${n} says something about the change.\n\n`;

describe("replyChunks", () => {
  it("keeps a short reply whole", () => {
    expect(replyChunks("# Title\n\nSome text.", 64)).toEqual(["# Title\n\nSome text."]);
  });

  it("cuts only before a block at the margin after a blank line, never inside a fence or before a continuation", () => {
    const cases: { name: string; text: string; chunks: number }[] = [
      { name: "paragraphs", text: Array.from({ length: 8 }, (_, n) => paragraph(n)).join(""), chunks: 3 },
      { name: "a long fence", text: "```\n" + "code line\n\n".repeat(20) + "```\n\nAfter.\n", chunks: 2 },
      { name: "indented continuations", text: "- item\n\n" + "    more of the item\n\n".repeat(20), chunks: 1 },
      { name: "numbered groups", text: "Name\nSize\n\n" + "1.\nalpha\n\n".repeat(30), chunks: 1 },
    ];
    for (const { name, text, chunks } of cases) {
      const cut = replyChunks(text, 100);
      expect(cut.join(""), name).toBe(text);
      expect(cut.length, name).toBe(chunks);
    }
  });

  it("leaves the earlier chunks as they were while the text grows", () => {
    let text = "";
    let before: string[] = [];
    for (let n = 0; n < 200; n += 1) {
      text += paragraph(n);
      const now = replyChunks(text, 300);
      expect(now.slice(0, Math.max(0, before.length - 1))).toEqual(before.slice(0, -1));
      before = now;
    }
    expect(before.length).toBeGreaterThan(20);
  });
});
