import { describe, expect, it } from "vitest";
import { plannedBlock, type ConflictRegion, type ConflictResolutionState, type PlannedBlock, type ResultLine } from "./conflictPlan";
import { conflictedAmong, paneLists, plannedResultRows, plannedStatistics, resolvedAnnotations, type ResolutionSets } from "./conflictRecovery";

const sets = (known: string[], resolved: string[], reopened: string[]): ResolutionSets => ({ known: new Set(known), resolved: new Set(resolved), reopened: new Set(reopened) });

// Lines: "top", the conflict (lines 2-6), "middle", the second conflict (8-12), "bottom".
const region = (index: number, startLine: number, current: string, incoming: string): ConflictRegion => ({
  index,
  startLine,
  endLine: startLine + 4,
  currentLabel: "main",
  baseLabel: null,
  incomingLabel: "topic",
  current,
  base: null,
  incoming,
});
const state: ConflictResolutionState = {
  contractVersion: 1,
  path: "f.txt",
  resolutionState: "inline",
  resolutionReason: null,
  currentLabel: "main",
  incomingLabel: "topic",
  base: null,
  current: null,
  incoming: null,
  worktree: "top\n<<<<<<< main\na\nb\n=======\nx\n>>>>>>> topic\nmiddle\n<<<<<<< main\nc\n=======\nd\n>>>>>>> topic\nbottom\n",
  conflicts: [{ ...region(0, 2, "a\nb\n", "x\n"), endLine: 7 }, { ...region(1, 9, "c\n", "d\n"), endLine: 13 }],
};
const line = (content: string, origin: ResultLine["origin"]): ResultLine => ({ content, origin, source: null });
const blocks = (...list: PlannedBlock[]) => new Map(list.map((block) => [block.conflictIndex, block]));

describe("recovery pane lists", () => {
  const status = (ready: string[]) => (path: string) => (ready.includes(path) ? ("readyToStage" as const) : ("inline" as const));
  it.each([
    {
      name: "nothing planned: the plan's conflicts need resolution",
      sets: sets(["a", "b"], [], []),
      plan: ["b", "a"],
      staged: ["s"],
      ready: [],
      want: { needsResolution: ["a", "b"], readyToStage: [], staged: ["s"], planned: [] },
    },
    {
      name: "a file without markers is ready to stage",
      sets: sets(["a", "b"], [], []),
      plan: ["a", "b"],
      staged: [],
      ready: ["b"],
      want: { needsResolution: ["a"], readyToStage: ["b"], staged: [], planned: [] },
    },
    {
      name: "a planned resolution is listed as staged before it is written",
      sets: sets(["a", "b"], ["a"], []),
      plan: ["a", "b"],
      staged: ["s"],
      ready: [],
      want: { needsResolution: ["b"], readyToStage: [], staged: ["a", "s"], planned: ["a"] },
    },
    {
      name: "a reopened resolution needs resolution again",
      sets: sets(["a"], ["a"], ["a"]),
      plan: ["a"],
      staged: [],
      ready: [],
      want: { needsResolution: ["a"], readyToStage: [], staged: [], planned: [] },
    },
    {
      name: "a staged path the plan once listed counts as resolved",
      sets: sets(["a"], [], []),
      plan: [],
      staged: ["a"],
      ready: [],
      want: { needsResolution: [], readyToStage: [], staged: ["a"], planned: ["a"] },
    },
  ])("$name", ({ sets: given, plan, staged, ready, want }) => {
    const lists = paneLists(given, plan, staged, status(ready));
    expect({ ...lists, planned: [...lists.planned] }).toEqual(want);
  });
});

describe("conflicted paths among those staged", () => {
  it.each([
    { staging: ["src"], open: null, want: ["src/a.txt", "src/b.txt"] },
    { staging: ["src/a.txt"], open: null, want: ["src/a.txt"] },
    { staging: ["srcs"], open: null, want: [] },
    { staging: ["other.txt"], open: "other.txt", want: ["other.txt"] },
  ])("staging $staging", ({ staging, open, want }) => {
    expect(conflictedAmong(staging, sets(["src/b.txt"], [], ["src/b.txt"]), ["src/a.txt"], open)).toEqual(want);
  });
});

describe("planned result", () => {
  it.each([
    { name: "nothing planned keeps the current side", planned: blocks(), want: { additions: 0, deletions: 0 } },
    { name: "the incoming side replaces two lines by one", planned: blocks(plannedBlock(0, [line("x", "incoming")])), want: { additions: 1, deletions: 2 } },
    { name: "both sides keep the current lines", planned: blocks(plannedBlock(0, [line("a", "current"), line("b", "current"), line("x", "incoming")])), want: { additions: 1, deletions: 0 } },
    { name: "an empty block removes the current lines", planned: blocks(plannedBlock(1, [])), want: { additions: 0, deletions: 1 } },
  ])("statistics: $name", ({ planned, want }) => {
    expect(plannedStatistics(state, planned)).toEqual(want);
  });

  it("shows every planned line between the context rows, numbered as the file will be written", () => {
    const planned = blocks(plannedBlock(0, [line("x", "incoming"), line("b", "current")]), plannedBlock(1, [line("c!", "edited")]));
    expect(plannedResultRows(state, planned, false)).toEqual([
      { kind: "context", line: 1, text: "top" },
      { kind: "planned", line: 2, text: "x", tone: "incoming" },
      { kind: "planned", line: 3, text: "b", tone: "base" },
      { kind: "context", line: 4, text: "middle" },
      { kind: "planned", line: 5, text: "c!", tone: "edited" },
      { kind: "context", line: 6, text: "bottom" },
    ]);
  });

  it("keeps only the context within five lines of a block in hunk mode", () => {
    const far = { ...state, worktree: `${"l\n".repeat(8)}<<<<<<< main\nc\n=======\nd\n>>>>>>> topic\n`, conflicts: [region(0, 9, "c\n", "d\n")] };
    const rows = plannedResultRows(far, blocks(), true);
    expect(rows[0]).toEqual({ kind: "gap" });
    expect(rows.filter((row) => row.kind === "context").map((row) => (row.kind === "context" ? row.line : 0))).toEqual([4, 5, 6, 7, 8]);
    expect(rows[rows.length - 1]).toEqual({ kind: "planned", line: 9, text: "c", tone: "base" });
  });

  it("annotates every result line with its origin, in order", () => {
    expect(resolvedAnnotations([plannedBlock(0, [line("x", "incoming")]), plannedBlock(1, [line("c", "current"), line("e", "edited")])])).toEqual([
      { content: "x", tone: "incoming" },
      { content: "c", tone: "current" },
      { content: "e", tone: "edited" },
    ]);
  });
});
