import { describe, expect, it } from "vitest";
import { buildBranchLabelByLaneByRow, buildBranchLabelByRowId, buildBranchLabels, preferredBranchLabel } from "./branchLabels";
import { commit, mergedFeature, ref } from "./graphFixtures.testSupport";
import { presentCommit, type HistoryRow } from "./historyRow";

const rowsOf = (commits: ReturnType<typeof mergedFeature>): HistoryRow[] => commits.map(presentCommit);

describe("preferredBranchLabel", () => {
  it.each([
    [[ref("branch", "topic"), ref("branch", "main")], undefined, "main"],
    [[ref("branch", "topic"), ref("branch", "zeta")], undefined, "topic"],
    [[ref("branch", "master"), ref("branch", "main")], undefined, "main"],
    [[ref("remote", "origin/x"), ref("branch", "local")], undefined, "local"],
    [[ref("remote", "origin/feature"), ref("remote", "origin/develop")], undefined, "develop"],
    [[ref("tag", "v1")], undefined, undefined],
    [[ref("branch", "main")], "pinned", "pinned"],
  ])("%j (pinned %s) gives %s", (refs, pinned, label) => {
    const row = presentCommit(commit({ id: "a", refs }));
    if (pinned) row.pinnedLaneLabel = pinned;
    expect(preferredBranchLabel(row)).toBe(label);
  });
});

describe("buildBranchLabels", () => {
  it("carries each branch down its lane and into the commit it forked from", () => {
    const rows = rowsOf(mergedFeature());
    expect(Object.fromEntries(buildBranchLabelByRowId(rows))).toEqual({
      m0: "main",
      f0: "feature",
      m1: "main",
      m2: "main",
    });
    const byLane = buildBranchLabelByLaneByRow(rows);
    expect(byLane.get("0:1")).toBe("feature"); // the merge's side line, by look-ahead
    expect(byLane.get("2:1")).toBe("feature"); // passing by m1
  });

  it("keeps a trunk label against a branch that would take over by look-ahead", () => {
    // origin/main runs down lane 0; the topic tip sits on the same lane further down.
    const commits = [
      commit({ id: "a", parents: ["b"], refs: [ref("remote", "origin/main")] }),
      commit({ id: "b", parents: ["c"], refs: [ref("branch", "topic")] }),
      commit({ id: "c", parents: [] }),
    ];
    const { rowLabels, laneLabels } = buildBranchLabels(commits.map(presentCommit));
    expect(rowLabels).toEqual(["main", "main", "main"]);
    expect(laneLabels[0].get(0)).toBe("main");
  });

  it("lets a trunk label win over a carried branch label", () => {
    const commits = [
      commit({ id: "a", parents: ["b"], refs: [ref("branch", "topic")] }),
      commit({ id: "b", parents: ["c"], refs: [ref("branch", "main")] }),
      commit({ id: "c", parents: [] }),
    ];
    expect(buildBranchLabels(commits.map(presentCommit)).rowLabels).toEqual(["topic", "main", "main"]);
  });

  it("labels the rows above a branch tip back to where its lane started", () => {
    const commits = [
      commit({ id: "n", lane: 1, parents: ["t"], passing: [0], refs: [] }),
      commit({ id: "o", lane: 0, parents: ["p"], passing: [1], refs: [ref("branch", "main")] }),
      commit({ id: "t", lane: 1, parents: ["p"], parentLanes: [1], passing: [0], refs: [ref("branch", "topic")] }),
      commit({ id: "p", lane: 0, parents: [] }),
    ];
    const { rowLabels, laneLabels } = buildBranchLabels(commits.map(presentCommit));
    expect(rowLabels[0]).toBe("topic");
    expect(laneLabels[1].get(1)).toBe("topic");
  });

  it("passes synthetic rows through without dropping labels", () => {
    const rows = rowsOf(mergedFeature());
    const draft: HistoryRow = { ...rows[0], id: "draft:working-tree", kind: "draft", refs: [], parents: ["x"] };
    const labels = buildBranchLabels([rows[0], draft, ...rows.slice(1)]);
    expect(labels.rowLabels.slice(2)).toEqual(["feature", "main", "main"]);
  });
});
