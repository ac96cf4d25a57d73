import { describe, expect, it } from "vitest";
import { commit, mergedFeature, ref } from "./graphFixtures.testSupport";
import { presentCommit } from "./historyRow";
import { applyPinnedBranchLanes } from "./pinnedLanes";

const lanes = (rows: ReturnType<typeof applyPinnedBranchLanes>) =>
  rows.map((r) => ({ id: r.id, lane: r.lane, parentLanes: r.parentLanes, passing: r.passingLanes, label: r.pinnedLaneLabel }));

describe("applyPinnedBranchLanes", () => {
  it("returns the rows unchanged without pins", () => {
    const rows = mergedFeature().map(presentCommit);
    expect(applyPinnedBranchLanes(rows, [])).toBe(rows);
  });

  it("moves a pinned branch to lane 0 and every other lane right", () => {
    const rows = applyPinnedBranchLanes(mergedFeature().map(presentCommit), ["feature"]);
    expect(lanes(rows)).toEqual([
      { id: "m0", lane: 1, parentLanes: [1, 0], passing: [], label: undefined },
      { id: "f0", lane: 0, parentLanes: [0], passing: [1], label: "feature" },
      { id: "m1", lane: 1, parentLanes: [1], passing: [0], label: undefined },
      { id: "m2", lane: 1, parentLanes: [], passing: [], label: undefined },
    ]);
    expect(rows.map((r) => r.laneCount)).toEqual([2, 2, 2, 2]);
  });

  it("gives two pinned branches lanes 0 and 1 top to bottom and shifts the rest by two", () => {
    const commits = [
      commit({ id: "a", lane: 0, parents: ["b"], passing: [1, 2], refs: [ref("branch", "one")] }),
      commit({ id: "x", lane: 2, parents: ["z"], passing: [0, 1], refs: [ref("branch", "other")] }),
      commit({ id: "b", lane: 0, parents: ["z"], passing: [1, 2] }),
      commit({ id: "c", lane: 1, parents: ["z"], passing: [0, 2], refs: [ref("branch", "two")] }),
      commit({ id: "z", lane: 0, parents: [], passing: [] }),
    ];
    const rows = applyPinnedBranchLanes(commits.map(presentCommit), ["one", "two"]);
    expect(rows.map((r) => [r.id, r.lane, r.pinnedLaneLabel])).toEqual([
      ["a", 0, "one"],
      ["x", 4, undefined],
      ["b", 0, "one"],
      ["c", 1, "two"],
      ["z", 0, "one"],
    ]);
  });

  it("draws a remote-only commit of a pinned branch's upstream in the pinned lane", () => {
    const commits = [
      commit({ id: "r", lane: 1, parents: ["l"], refs: [ref("remote", "origin/topic")] }),
      commit({ id: "l", lane: 0, parents: [], refs: [ref("branch", "topic", { upstream: "origin/topic" })] }),
    ];
    const rows = applyPinnedBranchLanes(
      commits.map((c) => presentCommit(c)),
      ["topic"],
    );
    expect(rows.map((r) => [r.id, r.lane, r.pinnedLaneLabel])).toEqual([
      ["r", 0, "topic"],
      ["l", 0, "topic"],
    ]);
  });

  it("routes a side edge into a pinned commit through the pinned lane on every row between", () => {
    const commits = [
      commit({ id: "m", lane: 0, parents: ["a", "p"], parentLanes: [0, 1], refs: [ref("branch", "main")] }),
      commit({ id: "a", lane: 0, parents: [], passing: [1] }),
      commit({ id: "p", lane: 1, parents: [], passing: [], refs: [ref("branch", "pinned")] }),
    ];
    const rows = applyPinnedBranchLanes(commits.map(presentCommit), ["pinned"]);
    expect(lanes(rows)).toEqual([
      { id: "m", lane: 1, parentLanes: [1, 0], passing: [], label: undefined },
      { id: "a", lane: 1, parentLanes: [], passing: [0], label: undefined },
      { id: "p", lane: 0, parentLanes: [], passing: [], label: "pinned" },
    ]);
  });
});
