import { describe, expect, it } from "vitest";
import type { RebasePlan } from "./rebaseRecords";
import {
  alreadyBasedNotice,
  branchRebaseConfirmation,
  branchRebaseMessage,
  otherBranchDirtyRefusal,
  selectionRebaseConfirmation,
  selectionRebaseMessage,
} from "./rebaseTexts";

const id = (digit: string) => digit.repeat(40);

const plan = (over: Partial<RebasePlan> = {}): RebasePlan => ({
  contractVersion: 1,
  target: id("b"),
  targetName: "main",
  head: id("a"),
  mergeBase: id("c"),
  subject: "Main work",
  kind: "rebase",
  commits: [
    { id: id("1"), subject: "Older feature work" },
    { id: id("2"), subject: "Newer feature work" },
  ],
  files: [],
  additions: 0,
  deletions: 0,
  dirtyPaths: [],
  ...over,
});

describe("the selection rebase's texts", () => {
  it("asks with the branch, the target, every planned commit and the original tip", () => {
    expect(selectionRebaseConfirmation(plan(), "feature")).toBe(
      [
        "Rebase 2 selected commits on feature onto main?",
        "This rewrites feature's history. main stays unchanged. Published commits may need a force push with lease.",
        "1111111 Older feature work\n2222222 Newer feature work",
        "Original tip: aaaaaaa",
      ].join("\n\n"),
    );
  });

  it.each([
    { state: "clean", message: "Rebased 2 selected commits onto main." },
    { state: "rebase", message: "Rebase paused; resolve conflicts to continue, or abort to restore the original branch." },
  ])("says what a rebase that ended $state left", ({ state, message }) => {
    expect(selectionRebaseMessage(2, "main", state)).toBe(message);
  });
});

describe("the branch rebase's texts", () => {
  it.each([
    {
      name: "a branch with local commits",
      plan: plan(),
      text: ["feature will be rebased onto main.", "This will replay 2 local commits.", "Current tip: aaaaaaa", `Recovery: git reset --hard ${id("a")}`, "Continue?"],
    },
    {
      name: "a branch with one local commit",
      plan: plan({ commits: [{ id: id("1"), subject: "Only" }] }),
      text: ["feature will be rebased onto main.", "This will replay 1 local commit.", "Current tip: aaaaaaa", `Recovery: git reset --hard ${id("a")}`, "Continue?"],
    },
    {
      name: "a branch that only moves forward, whose plan lists the commits it gains",
      plan: plan({ kind: "fastForward" }),
      text: ["feature can fast-forward to main.", "No local commits will be replayed.", "Current tip: aaaaaaa", `Recovery: git reset --hard ${id("a")}`, "Continue?"],
    },
  ])("confirms $name", ({ plan: shown, text }) => {
    expect(branchRebaseConfirmation(shown, "feature")).toBe(text.join("\n\n"));
  });

  it.each([
    { state: "clean", message: "Rebased feature onto main. Original tip: aaaaaaa." },
    { state: "rebase", message: "Rebase started for feature; resolve conflicts to continue. Original tip: aaaaaaa." },
  ])("says what a rebase that ended $state left", ({ state, message }) => {
    expect(branchRebaseMessage("feature", plan(), state)).toBe(message);
  });

  it.each([
    [1, "Rebasing another branch requires a clean working tree. Switch to that branch first, or commit or stash 1 path."],
    [3, "Rebasing another branch requires a clean working tree. Switch to that branch first, or commit or stash 3 paths."],
  ])("refuses another branch with %i dirty path(s)", (count, text) => {
    expect(otherBranchDirtyRefusal(count)).toBe(text);
  });

  it("tells a branch already based on its target so", () => {
    expect(alreadyBasedNotice("feature", "main")).toBe("feature is already based on main.");
  });
});
