import { describe, expect, it } from "vitest";
import type { ChangedFile, FilePatch } from "../../ipc/generated/commandResults";
import { conflicted, entry, staged, untracked } from "../reviewFixtures.testSupport";
import { detailsFindFiles, draftFindFiles, fileMatchCount, locateMatch, startPosition } from "./commitFind";
import { patchLines } from "./patchLines.testSupport";

const changed = (path: string): ChangedFile => ({ path, oldPath: null, status: "M", additions: 1, deletions: 0, binary: false, submodule: false, oldMode: "100644", newMode: "100644", modeChanged: false });

const patchOf = (text: string[], over: Partial<FilePatch> = {}): FilePatch => ({
  commit: "c",
  parent: null,
  path: "f",
  oldPath: null,
  binary: false,
  truncated: false,
  byteCount: 0,
  lines: patchLines(text.join("\n")),
  lineBlame: [],
  oldContent: null,
  newContent: null,
  contentTruncated: false,
  ...over,
});

describe("the files a commit-wide find searches", () => {
  it("takes the draft's unstaged side, then its staged side, and leaves out conflicts", () => {
    const entries = [staged("s.txt"), entry("b.txt"), conflicted("c.txt"), untracked("new.txt"), entry("both.txt", { staged: true, indexStatus: "M" })];
    expect(draftFindFiles(entries).map((file) => [file.path, file.staged])).toEqual([
      ["b.txt", false],
      ["both.txt", false],
      ["new.txt", false],
      ["both.txt", true],
      ["s.txt", true],
    ]);
  });

  it("takes the details' files in tree order, each from the shown source", () => {
    const source = { kind: "commit" as const, commit: "c", parent: "p" };
    const files = detailsFindFiles([changed("z.txt"), changed("src/a.txt"), changed("a.txt")], source);
    expect(files.map((file) => file.path)).toEqual(["src/a.txt", "a.txt", "z.txt"]);
    expect(files.every((file) => file.source === source && !file.staged)).toBe(true);
  });
});

describe("matches in a file's full patch", () => {
  const lines = ["#diff --git a/f b/f", "#+++ b/f total", "@@ -1,2 +1,2 @@ total", " total", "-old total", "+new Total"];

  it.each([
    ["unified, one per line, header lines not searched", "unified", false, 3],
    ["split, where a context line is on both sides", "split", false, 4],
    ["with Match case", "unified", true, 2],
  ] as const)("counts %s", (_, viewMode, matchCase, count) => {
    expect(fileMatchCount(patchOf(lines), viewMode, "total", matchCase)).toBe(count);
  });

  it.each([
    ["binary", { binary: true }],
    ["cut off", { truncated: true }],
  ])("counts nothing in a %s patch", (_, over) => {
    expect(fileMatchCount(patchOf(lines, over), "unified", "total", false)).toBe(0);
  });
});

describe("positions in the whole run", () => {
  it.each([
    [[2, 0, 3], 0, { file: 0, match: 0 }],
    [[2, 0, 3], 2, { file: 2, match: 0 }],
    [[2, 0, 3], 4, { file: 2, match: 2 }],
    [[2, 0, 3], 5, { file: 0, match: 0 }],
    [[2, 0, 3], -1, { file: 2, match: 2 }],
    [[0, 0], 0, null],
  ])("in files of %j, position %d is %j", (counts, active, found) => {
    expect(locateMatch(counts, active)).toEqual(found);
  });

  it.each([
    ["the open file's first match", [2, 1, 3], 1, 2],
    ["the next file with matches when the open one has none", [2, 0, 3], 1, 2],
    ["the first file when no later one has matches", [2, 0, 0], 1, 0],
    ["the first file when the open one is not searched", [2, 1], -1, 0],
  ])("starts at %s", (_, counts, open, start) => {
    expect(startPosition(counts, open)).toBe(start);
  });
});
