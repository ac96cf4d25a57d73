import { describe, expect, it } from "vitest";
import { linkTarget, unopenableLinkText } from "./linkTargets";

const REPO = "/home/ada/project";
const file = (path: string, line: number | null = null, column: number | null = null) => ({ kind: "repositoryFile", path, line, column });
const local = (path: string) => ({ kind: "localFile", path });
const unsupported = { kind: "unsupported" };

describe("where a link in a reply leads", () => {
  it.each([
    ["a web address", "https://example.com/a?b=1#c", { kind: "web", url: "https://example.com/a?b=1#c" }],
    ["a plain http address", "HTTP://example.com", { kind: "web", url: "http://example.com/" }],
    ["a repository-relative file", "src/main.ts", file("src/main.ts")],
    ["a file with a line", "src/main.ts:42", file("src/main.ts", 42)],
    ["a file with a line and column", "src/main.ts:42:7", file("src/main.ts", 42, 7)],
    ["a file with ./ in front", "./README.md:3", file("README.md", 3)],
    ["a percent-encoded file name", "docs/a%20b%C3%A9.md:2", file("docs/a bé.md", 2)],
    ["a file with a query and fragment", "docs/a.md?plain=1#intro", file("docs/a.md")],
    ["an absolute path under the repository", "/home/ada/project/src/a.ts:9", file("src/a.ts", 9)],
    ["a file: URL without host", "file:///home/ada/project/src/a%20b.ts", file("src/a b.ts")],
    ["a file: URL with localhost", "file://localhost/home/ada/project/a.ts", file("a.ts")],
    ["a file: URL with another host", "file://server/home/ada/project/a.ts", unsupported],
    ["a file: URL outside the repository", "file:///etc/passwd", local("/etc/passwd")],
    ["an absolute path outside the repository", "/tmp/run.sh", local("/tmp/run.sh")],
    ["a sibling folder sharing the repository's prefix", "/home/ada/project-old/a.ts", local("/home/ada/project-old/a.ts")],
    ["an absolute path climbing out of the repository", "/home/ada/project/../secrets.txt", local("/home/ada/project/../secrets.txt")],
    ["the repository folder itself", "/home/ada/project", local("/home/ada/project")],
    ["a relative path going up", "../outside.ts:3", unsupported],
    ["a relative path going up in the middle", "src/../../x.ts", unsupported],
    ["a dot segment", "src/./a.ts", unsupported],
    ["a home path", "~/notes.md", unsupported],
    ["a backslash", "src\\a.ts", unsupported],
    ["a script address", "javascript:alert(1)", unsupported],
    ["a mail address", "mailto:ada@example.com", unsupported],
    ["an in-page anchor", "#usage", { kind: "anchor" }],
    ["nothing", "  ", unsupported],
  ])("%s", (_name, href, target) => {
    expect(linkTarget(href, REPO)).toEqual(target);
  });

  it("takes the repository root with a trailing slash", () => {
    expect(linkTarget("/home/ada/project/a.ts", `${REPO}/`)).toEqual(file("a.ts"));
  });

  it.each([
    ["claude", "File links from Claude are not openable from this view yet."],
    ["codex", "File links from Codex are not openable from this view yet."],
  ] as const)("refuses other links from %s with its own text", (agent, text) => {
    expect(unopenableLinkText(agent)).toBe(text);
  });
});
