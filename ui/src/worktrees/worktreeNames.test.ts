import { describe, expect, it } from "vitest";
import { branchSource, commitSource, headSource, type CreationSource } from "./creationSources";
import { namePart, proposedBranchName, proposedFolderName } from "./worktreeNames";
import { repositorySnapshot } from "../repository/snapshotFixture.testSupport";

const COMMIT = "0123456789abcdef0123456789abcdef01234567";
const branch = (name: string): CreationSource => branchSource(name, null, { localBranches: [name], checkedOutBranch: null, worktrees: [] });

describe("name proposals", () => {
  it.each([
    ["  Feature/Login  ", "x", "feature_login"],
    ["--weird__name--", "x", "weird_name"],
    ["Ünïcode only", "x", "n_code_only"],
    ["***", "fallback", "fallback"],
    ["", "repo", "repo"],
  ])("the name part of %j is %j", (text, fallback, expected) => {
    expect(namePart(text, fallback)).toBe(expected);
  });

  it.each([
    ["My App", branch("feature/Login"), "my_app_feature_login"],
    ["My App", commitSource(COMMIT), "my_app_0123456"],
    ["My App", headSource(repositorySnapshot("/p/a", { head: { kind: "detached", commit: COMMIT } })) as CreationSource, "my_app_0123456"],
    ["!!!", branch("***"), "repo_worktree"],
  ])("in %j from %j the folder is %j", (repository, source, expected) => {
    expect(proposedFolderName(repository, source)).toBe(expected);
  });

  it.each([
    ["My App", "my_app_feature_login", "worktree/feature_login"],
    ["My App", "My App", "worktree/default"],
    ["my-app", "my_app_", "worktree/default"],
    ["My App", "other thing", "worktree/other_thing"],
    ["My App", "", "worktree/worktree"],
    ["app", "application", "worktree/application"],
  ])("in %j the folder %j proposes the branch %j", (repository, folder, expected) => {
    expect(proposedBranchName(repository, folder)).toBe(expected);
  });
});
