import { describe, expect, it } from "vitest";
import { isDropCandidate, recompositionScope, releasedMove, wobbleShift, type ScopeCommit } from "./recompositionScope";

type Ref = ScopeCommit["references"][number];
const branch = (name: string): Ref => ({ kind: "branch", name });
const commit = (id: string, parents: string[], references: Ref[] = []): ScopeCommit => ({ id, parents, references });

// topic: D C B on main's A, with a side branch X on A beside it.
const LINE = [
  commit("D", ["C"], [branch("topic")]),
  commit("C", ["B"]),
  commit("X", ["A"], [branch("side")]),
  commit("B", ["A"]),
  commit("A", ["R"], [branch("main")]),
  commit("R", []),
];

// topic: F on the merge E, which joined the side branch X into D, on main's A.
const MERGED = [
  commit("F", ["E"], [branch("topic")]),
  commit("E", ["D", "X"]),
  commit("D", ["A"]),
  commit("X", ["A"], [branch("side")]),
  commit("A", ["R"], [branch("main")]),
  commit("R", []),
];

describe("the recomposition scope", () => {
  it.each([
    { name: "stops before the trunk's commit, which is the boundary", loaded: LINE, tip: "D", on: "topic", commits: ["D", "C", "B"], boundary: "A" },
    { name: "starts at the tip it is given", loaded: LINE, tip: "C", on: "topic", commits: ["C", "B"], boundary: "A" },
    {
      name: "the session's own branch is no boundary, even when it is called main",
      loaded: [commit("A2", ["A1"], [branch("main")]), commit("A1", ["R"]), commit("R", [])],
      tip: "A2",
      on: "main",
      commits: ["A2", "A1"],
      boundary: "R",
    },
    {
      name: "a trunk name on the tip itself does not stop the walk",
      loaded: [commit("T", ["P"], [branch("topic"), branch("develop")]), commit("P", ["R"]), commit("R", [])],
      tip: "T",
      on: "topic",
      commits: ["T", "P"],
      boundary: "R",
    },
    {
      name: "each trunk name stops it; tags and other names do not",
      loaded: [
        commit("E", ["D"]),
        commit("D", ["C"], [{ kind: "tag", name: "main" }]),
        commit("C", ["B"], [branch("release")]),
        commit("B", ["A"], [{ kind: "remote", name: "trunk" }]),
        commit("A", []),
      ],
      tip: "E",
      on: "topic",
      commits: ["E", "D", "C"],
      boundary: "B",
    },
    { name: "the root is the boundary", loaded: [commit("B", ["A"]), commit("A", [])], tip: "B", on: "topic", commits: ["B"], boundary: "A" },
    { name: "a commit not loaded ends the walk without a boundary", loaded: [commit("C", ["B"]), commit("B", ["A"])], tip: "C", on: "topic", commits: ["C", "B"], boundary: null },
    { name: "a tip not loaded has nothing to move", loaded: LINE, tip: "Z", on: "topic", commits: [], boundary: null },
    { name: "master stops it", loaded: [commit("B", ["A"]), commit("A", ["R"], [branch("master")]), commit("R", [])], tip: "B", on: "topic", commits: ["B"], boundary: "A" },
    // No step of the session can rewrite across a merge: it is the boundary.
    { name: "a merge on the line is the boundary", loaded: MERGED, tip: "F", on: "topic", commits: ["F"], boundary: "E" },
    { name: "a merge at the tip leaves nothing to move", loaded: MERGED, tip: "E", on: "topic", commits: [], boundary: "E" },
  ])("$name", ({ loaded, tip, on, commits, boundary }) => {
    const scope = recompositionScope(loaded, tip, on);
    expect(scope.commits).toEqual(commits);
    expect(scope.boundary).toBe(boundary);
    expect([...scope.ids]).toEqual(commits);
  });
});

describe("where a dragged commit lands", () => {
  const scope = recompositionScope(LINE, "D", "topic");

  it.each([
    { name: "the upper half of another commit puts it before (above) that commit", row: "B", upper: true, move: { target: "B", placement: "before" } },
    { name: "the lower half puts it after (below)", row: "B", upper: false, move: { target: "B", placement: "after" } },
    { name: "the boundary puts it after the oldest commit, wherever the pointer is on the row", row: "A", upper: false, move: { target: "B", placement: "after" } },
    { name: "the boundary's upper half as well", row: "A", upper: true, move: { target: "B", placement: "after" } },
    { name: "the dragged commit itself is no move", row: "D", upper: true, move: null },
    { name: "a row outside the scope is no move", row: "X", upper: true, move: null },
    { name: "below the boundary is no move", row: "R", upper: true, move: null },
    { name: "no row is no move", row: null, upper: true, move: null },
  ])("$name", ({ row, upper, move }) => {
    expect(releasedMove(scope, "D", row, upper)).toEqual(move);
  });

  it("the oldest commit let go on the boundary stays where it is", () => {
    expect(releasedMove(scope, "B", "A", true)).toBeNull();
  });

  it.each([
    { row: "C", candidate: true },
    { row: "A", candidate: true },
    { row: "D", candidate: false },
    { row: "X", candidate: false },
  ])("row $row is a drop candidate: $candidate", ({ row, candidate }) => {
    expect(isDropCandidate(scope, "D", row)).toBe(candidate);
  });

  it("each node wobbles within 0.8 px on a phase of its own", () => {
    const shifts = [0, 35, 70, 105, 140].map((time) => wobbleShift("abc", time));
    expect(Math.max(...shifts.map(Math.abs))).toBeLessThanOrEqual(0.8);
    expect(new Set(shifts).size).toBe(shifts.length);
    expect(wobbleShift("abc", 0)).not.toBe(wobbleShift("abd", 0));
  });
});
