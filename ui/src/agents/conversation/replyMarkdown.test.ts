// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { inlineFileHref, renderReply } from "./replyMarkdown";

const html = (markdown: string) => renderReply(markdown).flatMap((segment) => (segment.kind === "html" ? [segment.html] : [])).join("");
const parsed = (markdown: string) => {
  const holder = document.createElement("div");
  holder.innerHTML = html(markdown);
  return holder;
};

describe("inline code naming a local file", () => {
  it.each([
    ["/etc/hosts", "/etc/hosts"],
    ["/notes.md", "/notes.md"],
    ["~/work/a.ts", "~/work/a.ts"],
    ["C:\\src\\a.ts", "C:\\src\\a.ts"],
    ["src/a.ts:12", "./src/a.ts:12"],
    ["README.md:3:9", "./README.md:3:9"],
    ["./src/a.ts:12", "./src/a.ts:12"],
    ["src/a.ts", null],
    ["/review", null],
    ["npm run build", null],
    ["a.ts:x", null],
    ["Makefile:12", null],
  ])("%j links to %j", (code, href) => {
    expect(inlineFileHref(code)).toBe(href);
  });
});

describe("a rendered reply", () => {
  it("writes a command-line table as a table", () => {
    const rows = parsed("ID\nName\n\n1\nalpha\n\n2\nbeta\n\n3\ngamma").querySelectorAll("tr");
    expect([...rows].map((row) => [...row.children].map((cell) => cell.textContent))).toEqual([
      ["ID", "Name"],
      ["1", "alpha"],
      ["2", "beta"],
      ["3", "gamma"],
    ]);
  });

  it("keeps two numbered groups as paragraphs", () => {
    expect(parsed("ID\nName\n\n1\nalpha\n\n2\nbeta").querySelector("table")).toBeNull();
  });

  it("gives every code block and inline code a copy button, and file code a link", () => {
    const holder = parsed("Edit `src/a.ts:4` and run `make`.\n\n```\nmake\n```");
    expect([...holder.querySelectorAll("button")].map((button) => button.getAttribute("aria-label"))).toEqual(["Copy", "Copy", "Copy code"]);
    expect([...holder.querySelectorAll("a")].map((link) => [link.getAttribute("href"), link.title])).toEqual([["./src/a.ts:4", "Open in Vellumark; Cmd/Ctrl-click to open in external editor"]]);
  });

  it("keeps a file: link as the path it names and drops one with a host", () => {
    const links = [...parsed("[a](file:///r/a%20b.ts) [b](file://host/r/b.ts) [c](notes.md:3)").querySelectorAll("a")];
    expect(links.map((link) => link.getAttribute("href"))).toEqual(["/r/a%20b.ts", null, "./notes.md:3"]);
  });

  it("cuts Mermaid blocks out as segments of their own", () => {
    expect(renderReply("Before\n\n```mermaid\ngraph TD\n```\n\nAfter").map((segment) => segment.kind)).toEqual(["html", "mermaid", "html"]);
  });
});
