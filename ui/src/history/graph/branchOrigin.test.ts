import { describe, expect, it } from "vitest";
import { buildBranchLabels } from "./branchLabels";
import { graphBranchOrigin, hoverBranchName } from "./branchOrigin";
import { commit, mergedFeature, ref } from "./graphFixtures.testSupport";
import { presentCommit } from "./historyRow";

const model = (commits: ReturnType<typeof mergedFeature>) => {
  const rows = commits.map(presentCommit);
  const indexById = new Map(rows.map((row, i) => [row.id, i]));
  return { rows, labels: buildBranchLabels(rows), indexById };
};

describe("the hover card's branch origin", () => {
  it("finds the branch a feature left, with the commits it gained since", () => {
    const { rows, labels, indexById } = model(mergedFeature());
    // main gained m0, m1 and (through the merge) f0 since f0 left it at m2.
    expect(graphBranchOrigin(rows, labels, indexById, 1, "feature")).toEqual({ branch: "main", point: "m2", distance: 3 });
  });

  it("has no origin when the walk runs out of loaded commits", () => {
    const { rows, labels, indexById } = model(mergedFeature().slice(0, 2));
    expect(graphBranchOrigin(rows, labels, indexById, 1, "feature")).toBeNull();
  });

  it("reports an unknown distance when the other branch reaches unloaded commits", () => {
    const commits = [
      commit({ id: "m0", parents: ["m1", "x9"], parentLanes: [0, 2], refs: [ref("branch", "main")] }),
      commit({ id: "f0", lane: 1, parents: ["m1"], parentLanes: [1], passing: [0, 2], refs: [ref("branch", "feature")] }),
      commit({ id: "m1", parents: [], passing: [2] }),
    ];
    const { rows, labels, indexById } = model(commits);
    expect(graphBranchOrigin(rows, labels, indexById, 1, "feature")).toEqual({ branch: "main", point: "m1", distance: null });
  });

  it.each([
    ["its pinned label", { ...presentCommit(commit({ id: "a", refs: [ref("branch", "x")] })), pinnedLaneLabel: "p" }, "p"],
    ["its first local branch", presentCommit(commit({ id: "a", refs: [ref("remote", "origin/y"), ref("branch", "x")] })), "x"],
    // A remote branch is presented by its branch part.
    ["its first remote branch", presentCommit(commit({ id: "a", refs: [ref("tag", "v1"), ref("remote", "origin/y")] })), "y"],
    ["nothing", presentCommit(commit({ id: "a" })), null],
  ])("names the branch by %s", (_name, row, name) => {
    expect(hoverBranchName(row)).toBe(name);
  });
});
