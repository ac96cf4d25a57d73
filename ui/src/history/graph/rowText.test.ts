import { describe, expect, it } from "vitest";
import { ref } from "./graphFixtures.testSupport";
import { branchColor } from "./graphColors";
import { badgeColor, draftSummary, moreBranchesTitle, orderedBranchRefs, pinMarkText } from "./rowText";

describe("draftSummary", () => {
  it.each([
    [
      { stagedFiles: 1, unstagedFiles: 2, stagedAdditions: 3, stagedDeletions: 0, unstagedAdditions: 4, unstagedDeletions: 5 },
      "1 staged file (+3, -0 lines), 2 unstaged files (+4, -5 lines)",
    ],
    [
      { stagedFiles: 0, unstagedFiles: 1, stagedAdditions: 0, stagedDeletions: 0, unstagedAdditions: null, unstagedDeletions: 2 },
      "0 staged files (+0, -0 lines), 1 unstaged file (+—, -2 lines)",
    ],
  ])("%j reads %s", (counts, text) => {
    expect(draftSummary(counts)).toBe(text);
  });

  it.each([
    [1, "1 more branch on this commit"],
    [3, "3 more branches on this commit"],
  ])("%d more: %s", (n, text) => {
    expect(moreBranchesTitle(n)).toBe(text);
  });
});

describe("branch badges", () => {
  it("orders HEAD's branch, pins, trunk names, plain names, then slashed names; tags left out", () => {
    const refs = [
      ref("branch", "feature/x"),
      ref("tag", "v1"),
      ref("branch", "zed"),
      ref("remote", "main", { remoteNames: ["origin"] }),
      ref("branch", "pinned"),
      ref("branch", "current"),
      ref("branch", "alpha"),
    ];
    expect(orderedBranchRefs(refs, "current", ["pinned"]).map((r) => r.name)).toEqual([
      "current",
      "pinned",
      "main",
      "zed",
      "alpha",
      "feature/x",
    ]);
  });

  it.each([
    ["main", "origin/main", "#123456", "#123456"],
    ["upstream/dev", "dev", "#123456", "#123456"],
    ["topic", "main", "#123456", branchColor("topic")],
    ["topic", undefined, "#123456", branchColor("topic")],
  ])("badge %s on a row labelled %s (row colour %s) is %s", (name, label, rowColor, color) => {
    expect(badgeColor(name, label, rowColor)).toBe(color);
  });

  it.each([
    ["a", ["a"], "pin"],
    ["b", ["a", "b"], "2"],
    ["c", ["a", "b"], null],
  ])("pin mark of %s among %j is %s", (name, pinned, mark) => {
    expect(pinMarkText(name, pinned)).toBe(mark);
  });
});
