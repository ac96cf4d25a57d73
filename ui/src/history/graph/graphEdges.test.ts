import { describe, expect, it } from "vitest";
import { buildBranchLabels } from "./branchLabels";
import { commit, mergedFeature } from "./graphFixtures.testSupport";
import { bridgeOwnerAt, bridgePartAt, bridgesInRange, buildGraphEdges, sideOwnersInRange } from "./graphEdges";
import { presentCommit } from "./historyRow";

const edgesOf = (commits: ReturnType<typeof mergedFeature>) => {
  const rows = commits.map(presentCommit);
  return { rows, edges: buildGraphEdges(rows, buildBranchLabels(rows).rowLabels) };
};

describe("buildGraphEdges", () => {
  it("resolves parents to their rows' lanes and bridges a fork back into its parent's lane", () => {
    const { edges } = edgesOf(mergedFeature());
    expect(edges.edgesByRow[0].map((e) => [e.parentRow, e.resolvedLane, e.childLane, e.bridge])).toEqual([
      [2, 0, 0, false],
      [1, 1, 1, false],
    ]);
    // f0 (lane 1) continues to m2 on lane 0: a bridge through m1 that ends in m2's node.
    expect(edges.bridges).toEqual([
      { lane: 1, childRow: 1, parentRow: 3, parentLane: 0, firstParent: true, stashChild: false },
    ]);
    const bridge = edges.bridges[0];
    expect([0, 1, 2, 3].map((row) => bridgePartAt(bridge, row))).toEqual([null, "starts", "through", null]);
  });

  it("draws a parent that is not loaded as an open line in its lane", () => {
    const { edges } = edgesOf([
      commit({ id: "a", parents: ["gone", "away"], parentLanes: [0, 2] }),
      commit({ id: "b", lane: 1, parents: [], passing: [0, 2] }),
    ]);
    expect(edges.unloaded).toEqual([
      { row: 0, lane: 0, parent: 0 },
      { row: 0, lane: 2, parent: 1 },
    ]);
    expect(edges.bridges).toEqual([]);
  });

  it("routes a side parent through its assigned lane when that lane passes by both ends", () => {
    const { edges } = edgesOf([
      commit({ id: "m", lane: 0, parents: ["a", "p"], parentLanes: [0, 2] }),
      commit({ id: "a", lane: 0, parents: ["b"], passing: [2] }),
      commit({ id: "b", lane: 0, parents: ["p"], passing: [2] }),
      commit({ id: "p", lane: 1, parents: [], passing: [] }),
    ]);
    const side = edges.edgesByRow[0][1];
    expect([side.routed, side.childLane, side.resolvedLane, side.bridge]).toEqual([true, 2, 1, true]);
    expect(edges.bridges[0]).toMatchObject({ lane: 2, childRow: 0, parentRow: 3, firstParent: false });
  });

  it("finds bridges by row range and owns bridge cells by the nearest child", () => {
    const { edges } = edgesOf(mergedFeature());
    expect(bridgesInRange(edges, 0, 1)).toEqual([]);
    expect(bridgesInRange(edges, 2, 3)).toHaveLength(1);
    const bridges = bridgesInRange(edges, 0, 4);
    const sides = sideOwnersInRange(edges, 0, 4);
    expect(bridgeOwnerAt(bridges, sides, 2, 1)).toBe(1);
    expect(bridgeOwnerAt(bridges, sides, 2, 3)).toBeNull();
  });

  it("answers range queries across index buckets for long bridges", () => {
    const n = 1_000;
    const commits = [
      commit({ id: "tip", lane: 1, parents: ["r0"], parentLanes: [1] }),
      ...Array.from({ length: n }, (_, i) =>
        commit({ id: `r${i}`, parents: i + 1 < n ? [`r${i + 1}`] : [], passing: i + 1 < n ? [1] : [] }),
      ),
    ];
    commits[0].parents = [`r${n - 1}`];
    const { edges } = edgesOf(commits);
    expect(edges.bridges).toHaveLength(1);
    expect(bridgesInRange(edges, 600, 610)).toHaveLength(1);
    expect(bridgesInRange(edges, n + 1, n + 5)).toHaveLength(0);
  });
});
