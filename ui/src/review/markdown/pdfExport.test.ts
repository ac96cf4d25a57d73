// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { documentBlocks } from "./blocks";
import { exportError, exportFileName, exportMarkup, exportPage } from "./pdfExport";

const footer = { fileName: "guide.md", time: "2026-01-02 03:04", commit: null, uncommitted: true, credit: true };
const pieces = (markdown: string, diagrams = new Map<string, string>()) => {
  const holder = document.createElement("div");
  holder.innerHTML = exportMarkup(documentBlocks(markdown), diagrams, footer);
  return holder;
};

describe("PDF export preparation", () => {
  it.each([
    ["docs/Guide.md", "Guide_20260102-030405.pdf"],
    ["archive.tar.md", "archive.tar_20260102-030405.pdf"],
    ["README", "README_20260102-030405.pdf"],
  ])("names %s %s", (path, name) => expect(exportFileName(path, new Date(2026, 0, 2, 3, 4, 5))).toBe(name));

  it("splits lists into items that keep their numbers, and tables into rows", () => {
    const holder = pieces("3. three\n4. four\n\n| a |\n|---|\n| 1 |\n| 2 |\n");
    expect([...holder.querySelectorAll("main ol")].map((list) => [list.getAttribute("start"), list.textContent?.trim()])).toEqual([
      ["3", "three"],
      ["4", "four"],
    ]);
    expect([...holder.querySelectorAll("main table")].map((table) => [table.querySelector("thead") !== null, table.querySelector("tbody")?.textContent?.trim()])).toEqual([
      [true, "1"],
      [false, "2"],
    ]);
  });

  it("keeps a paragraph ending in a colon with what follows, and starts a page at a break", () => {
    const holder = pieces("The steps:\n\n- one\n- two\n\n<pagebreak>\n\nAfter\n");
    const kept = holder.querySelector(".md-pdf-keep");
    expect(kept?.querySelector("p")?.textContent).toBe("The steps:");
    expect(kept?.querySelectorAll("li")).toHaveLength(1);
    expect(holder.querySelector(".md-pdf-page-break + .md-pdf-piece")?.textContent?.trim()).toBe("After");
  });

  it("puts each diagram's image in place and the metadata and credit in the footer", () => {
    const [block] = documentBlocks("```mermaid\nflowchart LR\n A --> B\n```\n");
    const holder = pieces("```mermaid\nflowchart LR\n A --> B\n```\n", new Map([[block.id, "<svg><text>A</text></svg>"]]));
    expect(holder.querySelector(".md-pdf-diagram svg")).not.toBeNull();
    expect(holder.querySelector("footer")?.textContent).toContain("guide.md · 2026-01-02 03:04 · Working tree · Uncommitted changes");
    expect(holder.querySelector("footer")?.textContent).toContain("Made with Vellumark");
    holder.innerHTML = exportMarkup([], new Map(), { ...footer, credit: false });
    expect(holder.querySelector("footer")?.textContent).not.toContain("Vellumark");
  });

  it("copies the page without its scripts", () => {
    const page = document.implementation.createHTMLDocument("x");
    page.head.innerHTML = '<script src="/main.js"></script><link rel="stylesheet" href="/a.css">';
    const html = exportPage(page, "<main>doc</main>");
    expect(html).not.toContain("<script");
    expect(html).toContain('href="/a.css"');
    expect(html).toContain("<main>doc</main>");
  });

  it.each([
    [new Error("Direct PDF export is currently supported on macOS only"), "Direct PDF export is currently supported on macOS only"],
    ["refused", "refused"],
    [new Error(""), "PDF export failed"],
    [null, "PDF export failed"],
  ])("shows %s as %j", (failure, text) => expect(exportError(failure)).toBe(text));
});
