import { describe, expect, it } from "vitest";
import type { PatchLine } from "../../ipc/generated/commandResults";
import { patchLines } from "../../review/diff/patchLines.testSupport";
import {
  CHANGE_REVERTED,
  FILE_CHANGED,
  FILE_STAGED,
  HUNK_CHANGED,
  HUNK_CHANGED_BEFORE_REVERT,
  HUNK_STAGED,
  REVERT_FAILED,
  hunkRevision,
  revertConfirmation,
  revertHunk,
  stageFile,
  stageHunk,
  type HunkActionDeps,
} from "./hunkActions";
import { hunksFromPatchLines } from "./turnChanges";

const FIRST = "@@ -1 +1 @@\n-a\n+A";
const SECOND = "@@ -10 +10 @@\n-b\n+B";

function backend(patch: string, { confirmed = true, failApply = false } = {}) {
  const applied: unknown[] = [];
  const staged: string[][] = [];
  const confirmations: string[] = [];
  let lines: PatchLine[] = patchLines(patch);
  const deps: HunkActionDeps = {
    readPatch: async () => lines,
    applyHunk: async (args) => {
      if (failApply) throw "patch does not apply";
      applied.push(args);
    },
    stagePaths: async (paths) => {
      staged.push(paths);
    },
    confirm: (text) => {
      confirmations.push(text);
      return confirmed;
    },
  };
  return { deps, applied, staged, confirmations, setPatch: (text: string) => (lines = patchLines(text)) };
}

const reviewed = (patch: string) => hunksFromPatchLines(patchLines(patch));

describe("approving and staging one hunk", () => {
  it("stages the reviewed hunk at its current index with its fingerprint", async () => {
    const [, second] = reviewed(`${FIRST}\n${SECOND}`);
    // The user staged the first hunk meanwhile: the reviewed one is now the only hunk.
    const fake = backend(SECOND);
    expect(await stageHunk(fake.deps, "f.ts", second)).toEqual({ kind: "done", text: HUNK_STAGED });
    expect(fake.applied).toEqual([{ filePath: "f.ts", hunkIndex: 0, action: "stage", expectedFingerprint: reviewed(SECOND)[0].fingerprint }]);
  });

  it("applies nothing when the user staged that hunk between the agent's edit and the click", async () => {
    const [first] = reviewed(`${FIRST}\n${SECOND}`);
    const fake = backend(SECOND);
    expect(await stageHunk(fake.deps, "f.ts", first)).toEqual({ kind: "changed", text: HUNK_CHANGED });
    expect(fake.applied).toEqual([]);
  });

  it("hands a backend failure on", async () => {
    const [first] = reviewed(FIRST);
    expect(await stageHunk(backend(FIRST, { failApply: true }).deps, "f.ts", first)).toEqual({ kind: "failed", error: "patch does not apply" });
  });
});

describe("reverting one hunk", () => {
  const [first] = reviewed(FIRST);

  it("asks first, then discards the hunk", async () => {
    const fake = backend(FIRST);
    expect(await revertHunk(fake.deps, "src/f.ts", first)).toEqual({ kind: "done", text: CHANGE_REVERTED });
    expect(fake.confirmations).toEqual(['Discard this agent change in "src/f.ts"? This cannot be undone.']);
    expect(fake.applied).toMatchObject([{ hunkIndex: 0, action: "discard" }]);
  });

  it.each([
    ["the user declines", { confirmed: false }, FIRST, { kind: "cancelled" }],
    ["the hunk changed", {}, "@@ -1 +1 @@\n-a\n+Z", { kind: "changed", text: HUNK_CHANGED_BEFORE_REVERT }],
  ])("discards nothing when %s", async (_name, options, patch, outcome) => {
    const fake = backend(patch, options);
    expect(await revertHunk(fake.deps, "f.ts", first)).toEqual(outcome);
    expect(fake.applied).toEqual([]);
  });

  it("says the revert failed when the backend refuses", async () => {
    expect(await revertHunk(backend(FIRST, { failApply: true }).deps, "f.ts", first)).toMatchObject({ kind: "failed", text: REVERT_FAILED });
  });

  it("writes the confirmation with the path in quotation marks", () => {
    expect(revertConfirmation("a b.ts")).toBe('Discard this agent change in "a b.ts"? This cannot be undone.');
  });
});

describe("approving and staging a whole file", () => {
  const NEW_FILE = "@@ -0,0 +1,2 @@\n+one\n+two";

  it("stages the path when its hunks are exactly the reviewed ones", async () => {
    const fake = backend(NEW_FILE);
    expect(await stageFile(fake.deps, "new.md", reviewed(NEW_FILE))).toEqual({ kind: "done", text: FILE_STAGED });
    expect(fake.staged).toEqual([["new.md"]]);
  });

  it.each([
    ["a line was added since", "@@ -0,0 +1,3 @@\n+one\n+two\n+three"],
    ["a second hunk appeared", `${NEW_FILE}\n@@ -9 +9 @@\n-x\n+y`],
    ["the file is gone from the patch", ""],
  ])("stages nothing when %s", async (_name, patch) => {
    const fake = backend(patch);
    expect(await stageFile(fake.deps, "new.md", reviewed(NEW_FILE))).toEqual({ kind: "changed", text: FILE_CHANGED });
    expect(fake.staged).toEqual([]);
  });
});

describe("revising an agent change", () => {
  it.each([
    ["@@ -3,2 +12,3 @@", "src/a.ts · lines 12–14"],
    ["@@ -3 +7 @@", "src/a.ts · line 7"],
    ["@@ -3,2 +7,1 @@ fn main", "src/a.ts · line 7"],
  ])("names where the hunk %s sits", (header, contextLine) => {
    const [hunk] = hunksFromPatchLines(patchLines(`${header}\n+x`));
    expect(hunkRevision("src/a.ts", hunk).contextLine).toBe(contextLine);
  });

  it("quotes the path, the header and the hunk's lines", () => {
    const [hunk] = reviewed(FIRST);
    expect(hunkRevision("f.ts", hunk).excerpt).toBe("Agent change in f.ts\n@@ -1 +1 @@\n-a\n+A");
  });
});
