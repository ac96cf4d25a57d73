import { describe, expect, it } from "vitest";
import { parseFileFilter } from "./fileFilter";

const paths = ["src/app.test.ts", "src/app.ts", "lib/src/test/x.ts", "docs/[/notes.md", "README.md", "Src/Deep/Widget.TEST.tsx"];
const passing = (text: string) => {
  const filter = parseFileFilter(text);
  return filter === null ? paths : paths.filter((path) => filter.test(path));
};

describe("the file filter", () => {
  it.each([
    ["a blank text", "   ", null, paths],
    ["an anchored expression", "^src/.*test", "regex", ["src/app.test.ts", "Src/Deep/Widget.TEST.tsx"]],
    ["a plain word, anywhere in the path", "src", "text", ["src/app.test.ts", "src/app.ts", "lib/src/test/x.ts", "Src/Deep/Widget.TEST.tsx"]],
    ["a slashed pattern that does not compile, as text", "/[/", "text", ["docs/[/notes.md"]],
    ["a slashed expression", "/\\.tsx?$/", "regex", ["src/app.test.ts", "src/app.ts", "lib/src/test/x.ts", "Src/Deep/Widget.TEST.tsx"]],
    ["flags g and y dropped, case ignored anyway", "/readme/gy", "regex", ["README.md"]],
    ["an unknown flag letter, as text", "/md/x", "text", []],
    ["a look-ahead RE2 does not know, as text", "/app(?=\\.ts)/", "text", []],
    ["a trailing anchor", "\\.md$", "regex", ["docs/[/notes.md", "README.md"]],
    ["a run of stars in an anchored form as any text", "^src/**.ts$", "regex", ["src/app.test.ts", "src/app.ts"]],
    ["a text with leading and trailing blanks trimmed", "  readme ", "text", ["README.md"]],
  ])("takes %s", (_name, text, kind, expected) => {
    expect(parseFileFilter(text)?.kind ?? null).toBe(kind);
    expect(passing(text)).toEqual(expected);
  });

  it("runs a pattern that backtracking engines cannot finish on a long name", () => {
    const filter = parseFileFilter("/^(a+)+$/");
    expect(filter?.kind).toBe("regex");
    expect(filter?.test(`${"a".repeat(5000)}b`)).toBe(false);
    expect(filter?.test("a".repeat(5000))).toBe(true);
  });

  it.each([
    ["text", "TEST", "Widget.TEST.tsx", { start: 7, end: 11 }],
    ["text, case ignored", "widget", "Widget.TEST.tsx", { start: 0, end: 6 }],
    ["an expression", "/t.st/", "app.test.ts", { start: 4, end: 8 }],
    ["an anchored expression that cannot match inside the name", "^src/.*test", "app.test.ts", null],
    ["an expression matching nothing but the empty text", "/x*/", "app.ts", null],
  ])("highlights the first match of %s", (_name, text, name, expected) => {
    expect(parseFileFilter(text)?.firstMatch(name)).toEqual(expected);
  });
});
