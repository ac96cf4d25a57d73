import { describe, expect, it } from "vitest";
import { parseFileFilter } from "./fileFilter";
import { browserFiles, buildTree } from "./fileTree";
import { shownFiles } from "./shownFiles";

const tree = buildTree(
  browserFiles(
    [
      { path: "src/App.ts", state: "clean" },
      { path: "src/app.test.ts", state: "modified" },
      { path: "docs/apply.md", state: "clean" },
      { path: "out/app.js", state: "ignored" },
      { path: "readme.md", state: "clean" },
    ],
    new Map(),
  ),
  [],
);
const passing = (text: string, includeIgnored: boolean) => {
  const shown = shownFiles(tree, parseFileFilter(text), includeIgnored);
  return tree.order.filter((_, at) => shown === null || shown.passes(at)).map((file) => file.path);
};

describe("the files a filter lets through", () => {
  // One tree, filters typed one after the other: a longer text narrows the last one's matches,
  // anything else is tested afresh.
  it("gives each text typed in turn the same files as on its own", () => {
    const typed: [string, boolean, string[]][] = [
      ["ap", false, ["docs/apply.md", "src/App.ts", "src/app.test.ts"]],
      ["app", false, ["docs/apply.md", "src/App.ts", "src/app.test.ts"]],
      ["app.t", false, ["src/App.ts", "src/app.test.ts"]],
      ["pp.t", false, ["src/App.ts", "src/app.test.ts"]],
      ["pp.", true, ["out/app.js", "src/App.ts", "src/app.test.ts"]],
      ["pp.j", false, []],
      ["/\\.md$/", false, ["docs/apply.md", "readme.md"]],
      ["a", false, ["docs/apply.md", "src/App.ts", "src/app.test.ts", "readme.md"]],
      ["", false, ["docs/apply.md", "out/app.js", "src/App.ts", "src/app.test.ts", "readme.md"]],
    ];
    for (const [text, includeIgnored, expected] of typed) expect([text, passing(text, includeIgnored)]).toEqual([text, expected]);
  });

  it("counts a folder's passing files from its span of the tree's order", () => {
    const shown = shownFiles(tree, parseFileFilter("app"), false);
    const [docs, out, src] = tree.folders;
    expect([docs, out, src].map((folder) => shown?.count(folder.first, folder.end))).toEqual([1, 0, 2]);
  });
});
