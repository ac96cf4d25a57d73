import { describe, expect, it } from "vitest";
import type { BlameLine, FilePatch } from "../../ipc/generated/commandResults";
import type { ReviewFile } from "../reviewDiffStore";
import { blameSidesOf, markVisible, newBlameStore, takeNextRequest } from "./blameSides";
import { patchLines } from "./patchLines.testSupport";

const patch = (over: Partial<FilePatch>): FilePatch => ({
  commit: "merge",
  parent: "first-parent",
  path: "src/new.txt",
  oldPath: "src/old.txt",
  binary: false,
  truncated: false,
  byteCount: 10,
  lines: [],
  lineBlame: [],
  oldContent: null,
  newContent: null,
  contentTruncated: false,
  ...over,
});
const commitFile: ReviewFile = { path: "src/new.txt", staged: false, source: { kind: "commit", commit: "merge", parent: "first-parent" } };
const draftFile: ReviewFile = { path: "src/new.txt", staged: true, oldPath: "src/old.txt" };
const blamed = (line: number, commit: string): BlameLine => ({ line, originalLine: line, commit, authorName: "A", authoredAt: 1, subject: "s" });

// Context 10-11 (old) / 10-11 (new), two removed lines 12-13 (old), one added line 12 (new).
const lines = patchLines("@@ -10,4 +10,3 @@\n a\n b\n-c\n-d\n+e");

describe("blame sides", () => {
  it.each([
    {
      name: "a commit's patch asks the commit by new lines, then its removed lines at the parent by old lines",
      patch: patch({}),
      file: commitFile,
      requests: [
        { side: "main", revision: "merge", filePath: "src/new.txt", startLine: 10, endLine: 12 },
        { side: "removed", revision: "first-parent", filePath: "src/old.txt", startLine: 12, endLine: 13 },
      ],
    },
    {
      name: "a root commit has no removed side",
      patch: patch({ parent: null, oldPath: null }),
      file: commitFile,
      requests: [{ side: "main", revision: "merge", filePath: "src/new.txt", startLine: 10, endLine: 12 }],
    },
    {
      name: "uncommitted changes ask HEAD at the old path by old lines, removed ones included",
      patch: patch({ commit: "index", parent: null }),
      file: draftFile,
      requests: [{ side: "main", revision: "HEAD", filePath: "src/old.txt", startLine: 10, endLine: 13 }],
    },
  ])("$name", ({ patch: shown, file, requests }) => {
    const sides = blameSidesOf(shown, file);
    const store = newBlameStore(sides, []);
    expect(markVisible(sides, store, lines)).toBe(true);
    const asked = [];
    for (let next = takeNextRequest(sides, store); next !== null; next = takeNextRequest(sides, store)) {
      asked.push({ side: next.side, revision: next.revision, filePath: next.filePath, startLine: next.startLine, endLine: next.endLine });
    }
    expect(asked).toEqual(requests);
    expect(markVisible(sides, store, lines)).toBe(false);
  });

  it("keys the blame a patch carries by old lines on the side that blames the old version", () => {
    const carried = [blamed(12, "old-c")];
    const commitSides = blameSidesOf(patch({}), commitFile);
    const commitStore = newBlameStore(commitSides, carried);
    expect(commitStore.removed.known.get(12)?.commit).toBe("old-c");
    // New line 12 is the added line: never shown the removed line's commit.
    expect(commitStore.main.known.has(12)).toBe(false);
    const draftSides = blameSidesOf(patch({ commit: "index", parent: null }), draftFile);
    expect(newBlameStore(draftSides, carried).main.known.get(12)?.commit).toBe("old-c");
  });
});
