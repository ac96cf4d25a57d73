import { describe, expect, it } from "vitest";
import type { StashEntry } from "../types";
import { composeHistoryRows, type ComposeInput } from "./composeRows";
import { commit, linear, ref } from "./graphFixtures.testSupport";
import { branchColor } from "./graphColors";

const input = (over: Partial<ComposeInput>): ComposeInput => ({
  commits: [],
  headId: null,
  pinnedBranches: [],
  stashes: [],
  workingTree: null,
  optimisticCommit: null,
  ...over,
});
const dirty = { changeCount: 2, additions: 5, deletions: 1 };
const stash = (n: number, base: string | null): StashEntry => ({
  reference: `stash@{${n}}`,
  commit: `s${n}`,
  baseCommit: base,
  graphBaseCommit: null,
  message: `WIP ${n}`,
  createdAt: 1_700_000_100,
});
const shape = (rows: ReturnType<typeof composeHistoryRows>) =>
  rows.map((r) => ({
    id: r.id,
    lane: r.lane,
    parentLanes: r.parentLanes,
    passing: r.passingLanes,
    dotted: r.dottedPassingLanes,
    kind: r.kind,
  }));

describe("composeHistoryRows: the uncommitted-changes row", () => {
  it("sits on HEAD's lane without a corridor when HEAD is the newest commit", () => {
    const rows = composeHistoryRows(input({ commits: linear(3, [ref("branch", "main")]), headId: "c0", workingTree: dirty }));
    expect(shape(rows).slice(0, 2)).toEqual([
      { id: "draft:working-tree", lane: 0, parentLanes: [0], passing: [], dotted: undefined, kind: "draft" },
      { id: "c0", lane: 0, parentLanes: [0], passing: [], dotted: undefined, kind: undefined },
    ]);
    expect(rows[0]).toMatchObject({ subject: "Uncommitted changes", parents: ["c0"], additions: 5, deletions: 1 });
    expect(rows[0].color).toBe(rows[1].color);
  });

  it("leaves out line counts when any entry's count is unknown", () => {
    const rows = composeHistoryRows(
      input({ commits: linear(1), headId: "c0", workingTree: { changeCount: 1, additions: null, deletions: 2 } }),
    );
    expect(rows[0].additions).toBeUndefined();
    expect(rows[0].deletions).toBeUndefined();
  });

  it("is absent for a clean tree and shown for an optimistic commit", () => {
    expect(composeHistoryRows(input({ commits: linear(2), headId: "c0" })).map((r) => r.id)).toEqual(["c0", "c1"]);
    const rows = composeHistoryRows(
      input({ commits: linear(2), headId: "c0", optimisticCommit: { subject: "Fix", parentId: "c0", commitId: null } }),
    );
    expect(rows[0]).toMatchObject({ id: "draft:working-tree", subject: "Fix", parents: ["c0"] });
    expect(rows[0].additions).toBeUndefined();
  });

  it("runs a dashed corridor down to HEAD and moves the lanes at or right of it aside", () => {
    // t0 on lane 0 (another branch) above HEAD h on lane 0 … the branch t continues in lane 1.
    const commits = [
      commit({ id: "t0", lane: 0, parents: ["h"], parentLanes: [0], refs: [ref("branch", "topic")] }),
      commit({ id: "x", lane: 1, parents: ["h"], parentLanes: [1], passing: [0], refs: [ref("branch", "side")] }),
      commit({ id: "h", lane: 0, parents: [], refs: [ref("branch", "main")] }),
    ];
    const rows = composeHistoryRows(input({ commits, headId: "h", workingTree: dirty }));
    expect(shape(rows)).toEqual([
      { id: "draft:working-tree", lane: 0, parentLanes: [0], passing: [], dotted: undefined, kind: "draft" },
      // Its parent is HEAD in lane D: that edge stays in D and joins HEAD straight down.
      { id: "t0", lane: 1, parentLanes: [0], passing: [], dotted: [0], kind: undefined },
      { id: "x", lane: 2, parentLanes: [2], passing: [1], dotted: [0], kind: undefined },
      { id: "h", lane: 0, parentLanes: [], passing: [], dotted: undefined, kind: undefined },
    ]);
    expect(rows.map((r) => r.laneCount)).toEqual([1, 2, 3, 1]);
  });

  it("keeps lane D for commits of HEAD's own branch above it", () => {
    const commits = [
      commit({ id: "a", lane: 0, parents: ["h"], refs: [ref("remote", "origin/main")] }),
      commit({ id: "h", lane: 0, parents: [], refs: [ref("branch", "main")] }),
    ];
    const rows = composeHistoryRows(input({ commits, headId: "h", workingTree: dirty }));
    expect(shape(rows)[1]).toEqual({ id: "a", lane: 0, parentLanes: [0], passing: [], dotted: [0], kind: undefined });
  });

  it("does not reserve a pinned corridor lane", () => {
    const commits = [
      commit({ id: "a", lane: 1, parents: ["h"], parentLanes: [0], refs: [ref("branch", "topic")] }),
      commit({ id: "h", lane: 0, parents: [], refs: [ref("branch", "main")] }),
    ];
    const rows = composeHistoryRows(input({ commits, headId: "h", workingTree: dirty, pinnedBranches: ["main"] }));
    // Pinning shifts a to lane 2; D is pinned lane 0, so nothing moves for the corridor.
    expect(shape(rows)[1]).toMatchObject({ id: "a", lane: 2, dotted: [0] });
  });
});

describe("composeHistoryRows: stash rows", () => {
  it("puts two stashes on the same base on two lanes right of it, both above it", () => {
    const rows = composeHistoryRows(
      input({ commits: linear(3), headId: "c0", stashes: [stash(0, "c1"), stash(1, "c1")] }),
    );
    expect(shape(rows)).toEqual([
      { id: "c0", lane: 0, parentLanes: [0], passing: [], dotted: undefined, kind: undefined },
      { id: "stash:s0", lane: 1, parentLanes: [0], passing: [0], dotted: undefined, kind: "stash" },
      { id: "stash:s1", lane: 2, parentLanes: [0], passing: [0], dotted: undefined, kind: "stash" },
      { id: "c1", lane: 0, parentLanes: [0], passing: [], dotted: undefined, kind: undefined },
      { id: "c2", lane: 0, parentLanes: [], passing: [], dotted: undefined, kind: undefined },
    ]);
    expect(rows[1]).toMatchObject({ shortId: "stash@{0}", subject: "WIP 0", author: "Stash", color: "var(--purple)" });
  });

  it("shows a stash without a loaded base at the top, before the draft row", () => {
    const rows = composeHistoryRows(
      input({ commits: linear(1), headId: "c0", workingTree: dirty, stashes: [stash(0, null), stash(1, "gone")] }),
    );
    expect(rows.map((r) => r.id)).toEqual(["stash:s0", "stash:s1", "draft:working-tree", "c0"]);
  });

  it("marks a stash on a dirty HEAD with HEAD's lane as dotted", () => {
    const rows = composeHistoryRows(input({ commits: linear(2), headId: "c0", workingTree: dirty, stashes: [stash(0, "c0")] }));
    expect(shape(rows)[1]).toEqual({ id: "stash:s0", lane: 1, parentLanes: [0], passing: [], dotted: [0], kind: "stash" });
  });

  it("prefers the rewritten base commit", () => {
    const rows = composeHistoryRows(
      input({ commits: linear(3), headId: "c0", stashes: [{ ...stash(0, "c2"), graphBaseCommit: "c1" }] }),
    );
    expect(rows.map((r) => r.id)).toEqual(["c0", "stash:s0", "c1", "c2"]);
  });
});

describe("composeHistoryRows: colours", () => {
  it("colours a commit row by its branch label, else by its lane", () => {
    const rows = composeHistoryRows(input({ commits: linear(2, [ref("branch", "topic")]), headId: "c0" }));
    expect(rows[0].color).toBe(branchColor("topic"));
    expect(rows[1].color).toBe(branchColor("topic"));
    const bare = composeHistoryRows(input({ commits: [commit({ id: "z", lane: 3 })], headId: null }));
    expect(bare[0].color).toBe("#f3a847");
  });

  it("presents the same commit object to the same row object", () => {
    const commits = linear(2);
    const a = composeHistoryRows(input({ commits, headId: "c0" }));
    const b = composeHistoryRows(input({ commits: [...commits], headId: "c0" }));
    expect(b[1]).toBe(a[1]);
  });
});
