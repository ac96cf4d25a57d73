import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import type { PatchLine, WorkingTreeStatusEntry } from "../../ipc/generated/commandResults";
import { fingerprintText, fnv1a32, hunkFingerprint } from "../../review/diff/hunkFingerprint";
import { patchLines } from "../../review/diff/patchLines.testSupport";
import { statusEntry } from "./turnChanges.testSupport";
import { changedFiles, hashText, hunksFromPatchLines, newHunks, sameSnapshot, type TurnSnapshot } from "./turnChanges";

const snapshot = (files: Record<string, { entry?: Partial<WorkingTreeStatusEntry>; patch: string }>): TurnSnapshot =>
  new Map(Object.entries(files).map(([path, file]) => [path, { entry: statusEntry(path, file.entry), hunks: hunksFromPatchLines(patchLines(file.patch)) }]));

describe("the hash of hunks", () => {
  it.each([
    ["", 2166136261],
    ["a", 0xe40c292c],
    ["foobar", 0xbf9cf968],
  ])("32-bit FNV-1a of %j", (text, value) => {
    expect(hashText(text)).toBe(value.toString(36));
  });

  it("hashes the UTF-8 bytes of the text", () => {
    expect(hashText("é")).toBe(fingerprintText(fnv1a32(new Uint8Array([0xc3, 0xa9]))));
    expect(hashText("é")).not.toBe(fingerprintText(fnv1a32(new Uint8Array([0xe9]))));
  });

  const vectors = JSON.parse(readFileSync(new URL("../../../../tests/working_tree/patch/hunk_fingerprint_vectors.json", import.meta.url), "utf8")) as {
    hunks: { name: string; lines: Omit<PatchLine, "oldLine" | "newLine">[]; position: number; fingerprint: string }[];
  };
  it.each(vectors.hunks.map((vector) => [vector.name, vector] as const))("fingerprints %s as the backend checks it", (_, vector) => {
    const lines = vector.lines.map((line) => ({ ...line, oldLine: null, newLine: null }));
    expect(hunksFromPatchLines(lines)[vector.position]?.fingerprint).toBe(vector.fingerprint);
    expect(hunkFingerprint(lines, vector.position)).toBe(vector.fingerprint);
  });
});

describe("hunks from patch lines", () => {
  const lines = patchLines(["#diff --git a/f b/f", "#--- a/f", "#+++ b/f", "@@ -1,2 +1,2 @@", " a", "-b", "+B", "@@ -10,2 +10,3 @@", " x", "+y", "+z", "-w"].join("\n"));
  const hunks = hunksFromPatchLines(lines);

  it("numbers the hunks, ignores the metadata and counts the changed lines", () => {
    expect(hunks.map((hunk) => [hunk.index, hunk.header, hunk.additions, hunk.deletions, hunk.lines.length])).toEqual([
      [0, "@@ -1,2 +1,2 @@", 1, 1, 3],
      [1, "@@ -10,2 +10,3 @@", 2, 1, 4],
    ]);
    expect(hunks[0].lines).toEqual([
      { kind: "context", content: " a" },
      { kind: "deletion", content: "-b" },
      { kind: "addition", content: "+B" },
    ]);
  });

  it("gives a hunk that only moved the same content signature and a new fingerprint", () => {
    const [moved] = hunksFromPatchLines(patchLines(["@@ -5,2 +7,2 @@", " a", "-b", "+B"].join("\n")));
    expect(moved.contentSignature).toBe(hunks[0].contentSignature);
    expect(moved.fingerprint).not.toBe(hunks[0].fingerprint);
  });

  it("tells line endings apart", () => {
    const crlf = patchLines(["@@ -1,2 +1,2 @@", " a", "-b", "+B"].join("\n")).map((line) => ({ ...line, lineEnding: "crLf" as const }));
    expect(hunksFromPatchLines(crlf)[0].contentSignature).not.toBe(hunks[0].contentSignature);
  });
});

describe("new hunks as a multiset", () => {
  const hunk = (body: string, header = "@@ -1 +1 @@") => hunksFromPatchLines(patchLines(`${header}\n${body}`))[0];
  const same = (count: number) => Array.from({ length: count }, (_, index) => hunk("+x", `@@ -${index * 10 + 1} +${index * 10 + 1} @@`));

  it.each([
    ["the same hunk text twice before and three times after", same(2), same(3), 1],
    ["the same hunk text as often before as after", same(2), same(2), 0],
    ["fewer after than before", same(3), same(1), 0],
    ["nothing before", [], same(2), 2],
    ["a different hunk", same(1), [hunk("+y")], 1],
  ])("%s", (_name, before, after, count) => {
    expect(newHunks(before, after)).toHaveLength(count);
  });
});

describe("changed files of a turn", () => {
  const baseline = snapshot({
    "b.ts": { patch: "@@ -1 +1 @@\n-old\n+new" },
    "c.ts": { patch: "@@ -1 +1 @@\n-c\n+C" },
  });

  it("lists nothing when the tree is as it was", () => {
    expect(changedFiles(baseline, baseline)).toEqual([]);
    expect(sameSnapshot(baseline, snapshot({ "b.ts": { patch: "@@ -1 +1 @@\n-old\n+new" }, "c.ts": { patch: "@@ -1 +1 @@\n-c\n+C" } }))).toBe(true);
  });

  it("lists the files with new hunks sorted by path, counting only the new hunks", () => {
    const after = snapshot({
      "c.ts": { patch: "@@ -1 +1 @@\n-c\n+C" },
      "b.ts": { patch: "@@ -1 +1 @@\n-old\n+new\n@@ -20 +20,3 @@\n-q\n+r\n+s\n+t", entry: { unstagedAdditions: 4, unstagedDeletions: 2 } },
      "a.ts": { patch: "@@ -3 +3 @@\n-a\n+A" },
    });
    const files = changedFiles(baseline, after);
    expect(files.map((file) => [file.path, file.additions, file.deletions, file.hunks?.map((hunk) => hunk.index), file.stageWholeFile])).toEqual([
      ["a.ts", 1, 1, [0], false],
      ["b.ts", 3, 1, [1], false],
    ]);
    expect(sameSnapshot(baseline, after)).toBe(false);
  });

  it("stages an untracked file whole", () => {
    const after: TurnSnapshot = new Map([
      ...baseline,
      ...snapshot({ "new.md": { patch: "@@ -0,0 +1,2 @@\n+one\n+two", entry: { untracked: true, unstaged: false, worktreeStatus: "?" } } }),
    ]);
    expect(changedFiles(baseline, after)).toMatchObject([{ path: "new.md", additions: 2, deletions: 0, stageWholeFile: true }]);
  });

  it("takes the entry's counts when only the status changed", () => {
    const staged: TurnSnapshot = new Map(baseline);
    staged.set("c.ts", { entry: statusEntry("c.ts", { staged: true, unstaged: false, unstagedAdditions: null, unstagedDeletions: null, stagedAdditions: 5, stagedDeletions: 2 }), hunks: [] });
    expect(changedFiles(baseline, staged)).toMatchObject([{ path: "c.ts", additions: 5, deletions: 2, hunks: [] }]);
  });
});
