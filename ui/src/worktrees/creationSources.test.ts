import { describe, expect, it } from "vitest";
import { branchSource, commitSource, headSource, sourceTitle, UNBORN_REFUSAL, type BranchContext, type CreationSource } from "./creationSources";
import { repositorySnapshot } from "../repository/snapshotFixture.testSupport";

const COMMIT = "0123456789abcdef0123456789abcdef01234567";

describe("creation sources", () => {
  const context: BranchContext = {
    localBranches: ["main", "feature", "elsewhere"],
    checkedOutBranch: "main",
    worktrees: [
      { path: "/p/app", name: "app", branch: "main" },
      { path: "/p/app_elsewhere", name: "app_elsewhere", branch: "elsewhere" },
    ],
  };

  it.each<[string, CreationSource | string, Partial<CreationSource> | string]>([
    ["the checked-out branch forces a new branch", headSource(repositorySnapshot("/p/app")), { branch: "main", createBranchFromSource: true, requiresIsolatedBranch: true, sourceLabel: "main" }],
    ["a detached HEAD starts at its commit", headSource(repositorySnapshot("/p/app", { head: { kind: "detached", commit: COMMIT } })), { branch: COMMIT, requiresIsolatedBranch: false, sourceLabel: "detached 0123456" }],
    ["an unborn HEAD is refused", headSource(repositorySnapshot("/p/app", { head: { kind: "unborn", name: "main" } })), UNBORN_REFUSAL],
    ["a remote-only branch carries its remote", branchSource("topic", "origin", context), { branch: "topic", remote: "origin", requiresIsolatedBranch: false }],
    ["a remote entry of a local branch is the local branch", branchSource("feature", "origin", context), { branch: "feature", remote: null, requiresIsolatedBranch: false }],
    ["a branch checked out here", branchSource("main", null, context), { createBranchFromSource: true, requiresIsolatedBranch: true }],
    ["a branch checked out in another worktree", branchSource("elsewhere", null, context), { createBranchFromSource: false, requiresIsolatedBranch: true }],
    ["a commit", commitSource(COMMIT), { branch: COMMIT, sourceIsCommit: true, sourceLabel: "Commit 0123456" }],
  ])("%s", (_, source, expected) => {
    if (typeof expected === "string") expect(source).toBe(expected);
    else expect(source).toMatchObject(expected);
  });

  it.each([
    [branchSource("topic", "origin", context), "origin/topic"],
    [branchSource("feature", null, context), "feature"],
    [commitSource(COMMIT), "Commit 0123456"],
  ])("is titled %#", (source, title) => {
    expect(sourceTitle(source)).toBe(title);
  });
});
