import { RE2JS } from "re2js";
import { describe, expect, it } from "vitest";
import { expressionMatches } from "./expressionWalk";
import { browserFiles, buildTree } from "./fileTree";

// Names where a folder's path and a file's name meet in ways an expression can see: a word
// boundary at the slash, a match that starts in the folder and ends in the name, newlines,
// astral and case-folded letters, an empty name, and a folder that is a prefix of its sibling.
const paths = [
  "README.md",
  "src/app.ts",
  "src/app.test.ts",
  "src/apps/x.ts",
  "src/deep/er/file9.md",
  "src/deep/er/file19.mdx",
  "tests/a/file9.md",
  "tests/a/b/file9.md",
  "Tests/K.md",
  "docs/\u212a.md",
  "docs/line\nbreak.txt",
  "docs/😀/emoji😀.txt",
  "docs/x/",
  "-dash/$weird[name].txt",
  "ab/cab",
];
const tree = buildTree(
  browserFiles(
    paths.map((path) => ({ path, state: "clean" as const })),
    new Map(),
  ),
  [],
);

describe("an expression tested on the whole tree at once", () => {
  it.each([
    ["a start anchor", "^src/"],
    ["a start anchor across folders", "^tests/.*file9.*md"],
    ["an end anchor", "\\.md$"],
    ["a match across the slash", "c/ap"],
    ["a word boundary at the slash", "\\bfile"],
    ["no word boundary", "\\Bpp"],
    ["case folding past ASCII", "^docs/k"],
    ["an astral letter", "😀/e"],
    ["any character but newline", "line.break"],
    ["newline with the s flag", "(?s)line.break"],
    ["line anchors with the m flag", "(?m)^break"],
    ["an empty match", "x*"],
    ["an alternation of anchors", "^zz|cab$"],
    ["nothing at all", "[^\\x00-\\x{10FFFF}]"],
    ["a folder name only", "^src/apps$"],
    ["the whole path", "^ab/cab$"],
  ])("marks what testing each path marks: %s", (_name, pattern) => {
    const expression = RE2JS.compile(pattern, RE2JS.CASE_INSENSITIVE);
    const marks = expressionMatches(tree, expression);
    expect(marks).not.toBeNull();
    const walked = tree.order.filter((_, at) => marks?.[at] === 1).map((file) => file.path);
    expect(walked).toEqual(tree.order.filter((file) => expression.test(file.path)).map((file) => file.path));
  });

  it("leaves an expression with a look-behind to path-by-path tests", () => {
    expect(expressionMatches(tree, RE2JS.compile("(?<=src/)app", RE2JS.CASE_INSENSITIVE | RE2JS.LOOKBEHINDS))).toBeNull();
  });
});
