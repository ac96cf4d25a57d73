import { describe, expect, it } from "vitest";
import {
  acceptResolutions,
  bothSides,
  changedOutsideText,
  completedBlocks,
  conflictRows,
  contentLines,
  editedLine,
  movedResultLine,
  plannedBlock,
  resolvedLineCount,
  sideLines,
  STAGING_FAILED_TEXT,
  withSourceLine,
  type ConflictBackend,
  type ConflictRegion,
  type ConflictResolutionState,
  type PlannedBlock,
} from "./conflictPlan";

const region = (index: number, startLine: number, current: string, incoming: string, base: string | null = null): ConflictRegion => ({
  index,
  startLine,
  endLine: startLine + contentLines(current).length + contentLines(incoming).length + (base === null ? 2 : 3 + contentLines(base).length),
  currentLabel: "main",
  baseLabel: base === null ? null : "base",
  incomingLabel: "topic",
  current,
  base,
  incoming,
});

// A file of conflict blocks written with markers; each block takes the index it is given.
function conflicted(parts: (string | [string, string])[]): ConflictResolutionState {
  const lines: string[] = [];
  const conflicts: ConflictRegion[] = [];
  for (const part of parts) {
    if (typeof part === "string") {
      lines.push(part);
      continue;
    }
    const found = region(conflicts.length, lines.length + 1, part[0], part[1]);
    conflicts.push(found);
    lines.push("<<<<<<< main", ...contentLines(part[0]), "=======", ...contentLines(part[1]), ">>>>>>> topic");
  }
  return { contractVersion: 1, path: "f.txt", resolutionState: "inline", resolutionReason: null, currentLabel: "main", incomingLabel: "topic", base: null, current: null, incoming: null, worktree: `${lines.join("\n")}\n`, conflicts };
}

/** A fake backend that resolves markers as the real one does, keeping the writes it was sent. */
function fakeBackend(initial: ConflictResolutionState, options: { outsideEdit?: string; stageFails?: boolean } = {}) {
  let state = initial;
  const writes: { conflictIndex: number; customContent: string | null; expectedWorktree: string | null }[] = [];
  const staged: string[][] = [];
  let reads = 0;
  const backend: ConflictBackend & { stage(args: { path: string; paths: string[] }): Promise<unknown> } = {
    queryConflictResolution: async () => {
      reads += 1;
      if (options.outsideEdit && reads === 1) state = { ...state, worktree: options.outsideEdit };
      return state;
    },
    applyConflictResolution: async (args) => {
      writes.push({ conflictIndex: args.conflictIndex, customContent: args.customContent ?? null, expectedWorktree: args.expectedWorktree ?? null });
      if (args.expectedWorktree !== state.worktree) throw new Error("conflicted file changed outside the app; refresh the conflict view before applying a planned resolution");
      const lines = contentLines(state.worktree);
      const target = state.conflicts.find((candidate) => candidate.index === args.conflictIndex) as ConflictRegion;
      const replaced = [...lines.slice(0, target.startLine - 1), ...contentLines(args.customContent), ...lines.slice(target.endLine)];
      const shift = contentLines(args.customContent).length - (target.endLine - target.startLine + 1);
      const rest = state.conflicts
        .filter((candidate) => candidate !== target)
        .map((candidate, index) => ({ ...candidate, index, startLine: candidate.startLine + shift, endLine: candidate.endLine + shift }));
      state = { ...state, worktree: replaced.length === 0 ? "" : `${replaced.join("\n")}\n`, conflicts: rest };
      return state;
    },
    stage: async (args) => {
      if (options.stageFails) throw new Error("refused");
      staged.push(args.paths);
    },
  };
  return { backend, writes, staged, current: () => state };
}

describe("conflict blocks", () => {
  it.each([
    ["CRLF lines", "a\r\nb\r\n", ["a", "b"]],
    ["no final line break", "a\nb", ["a", "b"]],
    ["an empty text", "", []],
    ["no text", null, []],
  ])("reads %s", (_, text, lines) => {
    expect(contentLines(text)).toEqual(lines);
  });

  it("counts a block's resolved lines as the longest side, at least one", () => {
    expect(resolvedLineCount(region(0, 1, "a\nb\n", "c\n", "x\ny\nz\n"))).toBe(3);
    expect(resolvedLineCount(region(0, 1, "", ""))).toBe(1);
  });

  it("adds a source line once, and marks an edited line as edited", () => {
    const block = region(0, 1, "a\nb\n", "c\n");
    const once = withSourceLine(withSourceLine(sideLines(block, "current"), block, "incoming", 0), block, "incoming", 0);
    expect(once.map((line) => [line.content, line.origin])).toEqual([
      ["a", "current"],
      ["b", "current"],
      ["c", "incoming"],
    ]);
    expect(plannedBlock(0, editedLine(once, 1, "B"))).toEqual({ conflictIndex: 0, content: "a\nB\nc\n", lineTones: ["current", "edited", "incoming"] });
    expect(plannedBlock(0, [])).toEqual({ conflictIndex: 0, content: "", lineTones: [] });
    expect(plannedBlock(0, bothSides(block)).content).toBe("a\nb\nc\n");
  });

  it.each([
    [0, 3, ["b", "c", "a"]],
    [2, 0, ["c", "a", "b"]],
    [1, 1, ["a", "b", "c"]],
  ])("moves line %d before %d", (from, before, expected) => {
    const lines = ["a", "b", "c"].map((content) => ({ content, origin: "edited" as const, source: null }));
    expect(movedResultLine(lines, from, before).map((line) => line.content)).toEqual(expected);
  });

  it("numbers context in the resolved file and keeps only lines near conflicts in hunk mode", () => {
    const context = (from: number, count: number) => Array.from({ length: count }, (_, index) => `c${from + index}`);
    const state = conflicted([...context(1, 8), ["x\ny\n", "z\n"], ...context(9, 8)]);
    const full = conflictRows(state, false);
    expect(full.find((row) => row.kind === "block")).toMatchObject({ firstLine: 9 });
    expect(full.filter((row) => row.kind === "context").map((row) => row.kind === "context" && row.line)).toEqual([1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18]);
    expect(conflictRows(state, true).map((row) => (row.kind === "context" ? row.text : row.kind))).toEqual(["gap", "c4", "c5", "c6", "c7", "c8", "block", "c9", "c10", "c11", "c12", "c13", "gap"]);
  });
});

describe("writing planned resolutions", () => {
  it("writes three blocks of which the user edited the second: current side, edited block, current side", async () => {
    const state = conflicted(["top", ["a1\n", "b1\n"], "mid", ["a2\n", "b2\n"], "mid2", ["a3\n", "b3\n"], "end"]);
    const fake = fakeBackend(state);
    const edited: PlannedBlock = { conflictIndex: 1, content: "mine\n", lineTones: ["edited"] };
    const result = await acceptResolutions(fake.backend, "/r", [{ filePath: "f.txt", reviewed: state, blocks: completedBlocks(state, new Map([[1, edited]])) }]);
    expect(result.ok).toBe(true);
    expect(fake.writes.map((write) => [write.conflictIndex, write.customContent])).toEqual([
      [0, "a1\n"],
      [0, "mine\n"],
      [0, "a3\n"],
    ]);
    expect(fake.current().worktree).toBe("top\na1\nmid\nmine\nmid2\na3\nend\n");
    expect(fake.staged).toEqual([["f.txt"]]);
  });

  it("picking all incoming writes every block with the incoming text", async () => {
    const state = conflicted([["a1\n", "b1\n"], "mid", ["a2\n", "b2\nb2+\n"]]);
    const fake = fakeBackend(state);
    const blocks = state.conflicts.map((conflict) => plannedBlock(conflict.index, sideLines(conflict, "incoming")));
    await acceptResolutions(fake.backend, "/r", [{ filePath: "f.txt", reviewed: state, blocks }]);
    expect(fake.current().worktree).toBe("b1\nmid\nb2\nb2+\n");
  });

  it("stops with the outside-change message and writes nothing when the file changed after review", async () => {
    const state = conflicted([["a\n", "b\n"]]);
    const fake = fakeBackend(state, { outsideEdit: "edited elsewhere\n" });
    const result = await acceptResolutions(fake.backend, "/r", [{ filePath: "f.txt", reviewed: state, blocks: completedBlocks(state, new Map()) }]);
    expect(result).toMatchObject({ ok: false, message: changedOutsideText("f.txt"), reopened: "f.txt" });
    expect(fake.writes).toEqual([]);
    expect(fake.staged).toEqual([]);
  });

  it("sends empty custom text for a block planned with no lines, and names a failed staging", async () => {
    const state = conflicted(["keep", ["a\n", "b\n"]]);
    const fake = fakeBackend(state, { stageFails: true });
    const result = await acceptResolutions(fake.backend, "/r", [{ filePath: "f.txt", reviewed: state, blocks: [plannedBlock(0, [])] }]);
    expect(fake.writes.map((write) => write.customContent)).toEqual([""]);
    expect(fake.current().worktree).toBe("keep\n");
    expect(result).toMatchObject({ ok: false, message: STAGING_FAILED_TEXT });
  });
});
