import { describe, expect, it } from "vitest";
import {
  draftBuckets,
  draftStats,
  isUnder,
  letterOf,
  openFoldersOf,
  sectionModel,
  sectionRows,
  type SectionRow,
} from "./draftBuckets";
import { conflicted, entry, ignored, staged, untracked } from "./reviewFixtures.testSupport";

const describeRows = (rows: SectionRow[]) => rows.map((row) => (row.kind === "folder" ? `${"  ".repeat(row.depth)}${row.folder.name}/${row.open ? "" : " (closed)"}` : `${"  ".repeat(row.depth)}${row.file.path}`));

describe("draft buckets", () => {
  it("puts staged entries on one side and conflicts, changes and untracked files on the other, one row per path", () => {
    const both = entry("both.txt", { indexStatus: "M", staged: true, stagedAdditions: 1, stagedDeletions: 0 });
    const buckets = draftBuckets([untracked("new.txt"), both, conflicted("clash.txt"), staged("ready.txt"), ignored("build.log"), entry("plain.txt")]);
    expect(buckets.staged.map((file) => file.path)).toEqual(["both.txt", "ready.txt"]);
    // Group order: conflicts, then unstaged changes, then untracked files.
    expect(buckets.unstaged.map((file) => [file.path, letterOf(file)])).toEqual([
      ["clash.txt", "U"],
      ["both.txt", "M"],
      ["plain.txt", "M"],
      ["new.txt", "?"],
    ]);
    expect(buckets.changedFiles).toBe(5);
  });

  it("takes the first group that holds a path", () => {
    // An entry both conflicted and untracked-looking is shown once, as the conflict.
    const odd = { ...conflicted("odd.txt"), untracked: true };
    expect(draftBuckets([odd]).unstaged.map((file) => file.group)).toEqual(["Conflicts"]);
  });

  it("counts the lines of both sides, unknown when any count is missing", () => {
    expect(draftStats(draftBuckets([entry("a", { unstagedAdditions: 4, unstagedDeletions: 2 }), staged("b")]))).toEqual({ additions: 6, deletions: 3 });
    expect(draftStats(draftBuckets([entry("a"), conflicted("c")]))).toEqual({ additions: null, deletions: null });
  });
});

describe("section model", () => {
  const files = draftBuckets([entry("src/b.ts"), entry("src/a.ts"), entry("src/deep/x.ts"), entry("README.md"), conflicted("src/clash.ts"), entry("docs/guide.md")]).unstaged;
  const model = sectionModel(files);

  it("counts what can be discarded and what is conflicted", () => {
    expect([model.discardable, model.conflicted, model.byPath.size]).toEqual([5, 1, 6]);
  });

  it("lays folders out before files, each by name, and folds closed folders", () => {
    expect(describeRows(sectionRows(model, "tree", new Set()))).toEqual([
      "docs/",
      "  docs/guide.md",
      "src/",
      "  deep/",
      "    src/deep/x.ts",
      "  src/a.ts",
      "  src/b.ts",
      "  src/clash.ts",
      "README.md",
    ]);
    expect(describeRows(sectionRows(model, "tree", new Set(["src"])))).toEqual(["docs/", "  docs/guide.md", "src/ (closed)", "README.md"]);
  });

  it("lists files by path in the list view", () => {
    expect(describeRows(sectionRows(model, "list", new Set(["src"])))).toEqual([
      "README.md",
      "docs/guide.md",
      "src/a.ts",
      "src/b.ts",
      "src/clash.ts",
      "src/deep/x.ts",
    ]);
  });

  it("opens the closed folders that hold a selected file, and only those", () => {
    const closed = new Set(["src", "src/deep", "docs"]);
    expect([...openFoldersOf(closed, "src/deep/x.ts")]).toEqual(["docs"]);
    expect(openFoldersOf(closed, "README.md")).toBe(closed);
  });
});

describe("a path under a folder", () => {
  it.each([
    ["src", "src", true],
    ["src/a", "src", true],
    ["src/deep/b", "src", true],
    ["srcx/c", "src", false],
    ["src", "src/a", false],
    ["a/src/b", "src", false],
  ])("%s under %s: %s", (path, folder, under) => {
    expect(isUnder(path, folder)).toBe(under);
  });
});
