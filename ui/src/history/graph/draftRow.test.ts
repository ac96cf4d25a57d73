import { describe, expect, it } from "vitest";
import { draftRowCounts, draftRowDetails, type GraphWorkingTree } from "./draftRow";

const tree = (over: Partial<GraphWorkingTree> = {}): GraphWorkingTree => ({
  changeCount: 3,
  stagedFiles: 1,
  unstagedFiles: 2,
  stagedAdditions: 3,
  stagedDeletions: 1,
  unstagedAdditions: 4,
  unstagedDeletions: 0,
  ...over,
});

describe("the uncommitted-changes row", () => {
  it.each([
    ["both sides known", tree(), { changeCount: 3, additions: 7, deletions: 1 }],
    ["an unknown staged count", tree({ stagedAdditions: null }), { changeCount: 3, additions: null, deletions: 1 }],
    ["an unknown unstaged count", tree({ unstagedDeletions: null }), { changeCount: 3, additions: 7, deletions: null }],
  ])("sums its line counts with %s", (_, workingTree, counts) => {
    expect(draftRowCounts(workingTree)).toEqual(counts);
  });

  it.each([
    ["a working tree", tree(), null, "1 staged file (+3, -1 lines), 2 unstaged files (+4, -0 lines)", "1 staged · 2 unstaged"],
    ["a commit under way", tree(), { subject: "s", parentId: null, commitId: null }, "Committing…", undefined],
    ["a commit not yet in the history", null, { subject: "s", parentId: null, commitId: "abc" }, "Loading commit…", undefined],
    ["nothing", null, null, undefined, undefined],
  ])("says what %s is", (_, workingTree, optimistic, detail, shortDetail) => {
    expect(draftRowDetails(workingTree, optimistic)).toEqual({ detail, shortDetail });
  });
});
