import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import type { PatchLine } from "../../ipc/generated/commandResults";
import { backendHunksFor, fingerprintText, fnv1a32, hunkFingerprint, hunkLines } from "./hunkFingerprint";
import { patchLines } from "./patchLines.testSupport";

const line = (kind: PatchLine["kind"], content: string, lineEnding: PatchLine["lineEnding"] = "lf"): PatchLine => ({ kind, content, oldLine: null, newLine: null, lineEnding });

// The vectors the backend's tests read too.
const vectors = JSON.parse(readFileSync(new URL("../../../../tests/working_tree/patch/hunk_fingerprint_vectors.json", import.meta.url), "utf8")) as {
  base36: { value: number; text: string }[];
  hunks: { name: string; lines: Omit<PatchLine, "oldLine" | "newLine">[]; position: number; fingerprint: string }[];
};

describe("hunk fingerprint", () => {
  it.each(vectors.hunks.map((vector) => [vector.name, vector] as const))("hashes %s as the backend does", (_, vector) => {
    expect(hunkFingerprint(vector.lines.map((entry) => ({ ...entry, oldLine: null, newLine: null })), vector.position)).toBe(vector.fingerprint);
  });

  it.each(vectors.base36.map((vector) => [vector.value, vector.text] as const))("writes %d in base 36 as %s", (value, text) => {
    expect(fingerprintText(value)).toBe(text);
  });

  it("hashes the UTF-8 bytes, with U+FFFD as three bytes", () => {
    expect(fnv1a32(new TextEncoder().encode("\uFFFD"))).toBe(fnv1a32(new Uint8Array([0xef, 0xbf, 0xbd])));
  });

  it("has none for a position past the last hunk", () => {
    expect(hunkFingerprint([line("hunk", "@@ -1 +1 @@")], 1)).toBeNull();
    expect(hunkFingerprint([], 0)).toBeNull();
  });
});

describe("backend hunks of a shown hunk", () => {
  // Two changes ten lines apart: one hunk with 11 lines of context, two with the backend's 3.
  const numbered = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, index) => ` l${from + index}`);
  const shown = patchLines(["@@ -1,22 +1,22 @@", ...numbered(1, 4), "-l5", "+L5", ...numbered(6, 15), "-l16", "+L16", ...numbered(17, 22)].join("\n"));
  const backend = patchLines(
    ["@@ -2,7 +2,7 @@", ...numbered(2, 4), "-l5", "+L5", ...numbered(6, 8), "@@ -13,7 +13,7 @@", ...numbered(13, 15), "-l16", "+L16", ...numbered(17, 19)].join("\n"),
  );

  it("sends every backend hunk that holds a shown change, the last first, with its fingerprint", () => {
    expect(backendHunksFor(hunkLines(shown, 0) ?? [], backend)).toEqual([
      { hunkIndex: 1, expectedFingerprint: hunkFingerprint(backend, 1) },
      { hunkIndex: 0, expectedFingerprint: hunkFingerprint(backend, 0) },
    ]);
  });

  it("sends the backend's own index, not the shown one, for the second of two shown hunks", () => {
    const twoShown = patchLines(["@@ -1,3 +1,3 @@", " a", "-b", "+B", "@@ -40,3 +40,3 @@", " x", "-y", "+Y"].join("\n"));
    const three = patchLines(["@@ -1,3 +1,3 @@", " a", "-b", "+B", "@@ -20,2 +20,2 @@", "-m", "+M", "@@ -40,3 +40,3 @@", " x", "-y", "+Y"].join("\n"));
    expect(backendHunksFor(hunkLines(twoShown, 1) ?? [], three).map((hunk) => hunk.hunkIndex)).toEqual([2]);
  });

  it("finds none when the change is gone from the backend's patch", () => {
    const other = patchLines(["@@ -30,2 +30,2 @@", "-q", "+Q"].join("\n"));
    expect(backendHunksFor(hunkLines(shown, 0) ?? [], other)).toEqual([]);
  });
});
