import { describe, expect, it } from "vitest";
import { parseFileFilter } from "./fileFilter";
import { browserFiles, buildTree } from "./fileTree";
import { PREPARED_PER_TASK, prepareFiltering, shownFiles } from "./shownFiles";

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

  // A folder whose path and "/" hold the text passes everything in it at once; the lower case
  // of such a folder's path has to begin the lower case of each path in it, letters whose lower
  // case depends on the letters around them or is longer than they are included.
  it.each([
    ["a folder's name", "src/", false, ["src/App.ts", "src/app.test.ts"]],
    ["an ignored file's folder", "out/", false, []],
    ["an ignored file's folder, ignored files included", "out/", true, ["out/app.js"]],
    ["a text running from a folder into a name", "c/app", false, ["src/App.ts", "src/app.test.ts"]],
    ["a final sigma before the slash", "οδος/", false, ["ΟΔΟΣ/x/y.txt", "ΟΔΟΣ/ΣΑ.txt"]],
    ["a sigma beginning a name", "/σα", false, ["ΟΔΟΣ/ΣΑ.txt"]],
    ["a dotted capital I", "i̇stanbul/", false, ["İstanbul/x.txt"]],
  ])("passes what each path's lower case holds: %s", (_name, text, includeIgnored, expected) => {
    const paths = ["src/App.ts", "src/app.test.ts", "out/app.js", "ΟΔΟΣ/ΣΑ.txt", "ΟΔΟΣ/x/y.txt", "İstanbul/x.txt", "İstanbul.txt"];
    const tree = buildTree(
      browserFiles(
        paths.map((path) => ({ path, state: path.startsWith("out/") ? "ignored" : "clean" })),
        new Map(),
      ),
      [],
    );
    const shown = shownFiles(tree, parseFileFilter(text), includeIgnored);
    const passing = tree.order.filter((_, at) => shown?.passes(at)).map((file) => file.path);
    expect(passing.sort()).toEqual(expected.sort());
    expect(passing).toEqual(paths.filter((path) => path.toLowerCase().includes(text) && (includeIgnored || !path.startsWith("out/"))).sort());
  });

  it("counts a folder's passing files from its span of the tree's order", () => {
    const shown = shownFiles(tree, parseFileFilter("app"), false);
    const [docs, out, src] = tree.folders;
    expect([docs, out, src].map((folder) => shown?.count(folder.first, folder.end))).toEqual([1, 0, 2]);
  });

  // The preparation runs a slice of files per task; a filter typed while it is under way, or
  // after it was stopped, still sees every file.
  it("filters alike whether the preparation finished, was stopped or is still running", () => {
    const paths = Array.from({ length: PREPARED_PER_TASK * 2 + 5 }, (_, at) => `dir${at % 7}/File${at}.TS`);
    const fresh = () => buildTree(browserFiles(paths.map((path) => ({ path, state: "clean" as const })), new Map()), []);
    const matching = (tree: ReturnType<typeof fresh>) => {
      const shown = shownFiles(tree, parseFileFilter("file1"), false);
      return tree.order.filter((_, at) => shown?.passes(at)).length;
    };
    const expected = paths.filter((path) => path.toLowerCase().includes("file1")).length;
    const run = (tasks: number, stopAfter: number | null) => {
      const tree = fresh();
      const queue: (() => void)[] = [];
      let scheduled = 0;
      const stop = prepareFiltering(tree, (task) => {
        scheduled += 1;
        queue.push(task);
        return () => queue.splice(queue.indexOf(task), 1);
      });
      for (let done = 0; done < tasks && queue.length > 0; done += 1) {
        if (done === stopAfter) stop();
        queue.shift()?.();
      }
      return { matched: matching(tree), scheduled, left: queue.length };
    };
    expect(run(Infinity, null)).toEqual({ matched: expected, scheduled: 3, left: 0 });
    expect(run(1, null)).toEqual({ matched: expected, scheduled: 2, left: 1 });
    expect(run(Infinity, 1)).toEqual({ matched: expected, scheduled: 2, left: 0 });
  });
});
