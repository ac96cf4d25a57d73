import { describe, expect, it } from "vitest";
import { branchRows, referenceMatcher, type ReferenceEntry } from "./referenceFilter";

describe("reference filter", () => {
  it.each([
    ["", "anything", true],
    ["feat", "Feature/login", true],
    ["feat", "main", false],
    ["/^rel-\\d+$/", "rel-12", true],
    ["/^rel-\\d+$/", "rel-x", false],
    ["/MAIN/i", "main", true],
    ["/[/", "[", false],
  ])("%j matches %j: %s", (filter, name, matches) => {
    expect(referenceMatcher(filter)(name)).toBe(matches);
  });
});

describe("branch rows", () => {
  const refs: ReferenceEntry[] = [
    { fullName: "refs/heads/main", displayName: "main", kind: "branch" },
    { fullName: "refs/remotes/origin/HEAD", displayName: "origin/HEAD", kind: "remote" },
    { fullName: "refs/remotes/origin/main", displayName: "origin/main", kind: "remote" },
    { fullName: "refs/remotes/origin/topic", displayName: "origin/topic", kind: "remote" },
    { fullName: "refs/tags/v1", displayName: "v1", kind: "tag" },
  ];
  it.each([
    ["local", ["main"]],
    ["remote", ["main", "origin/main", "origin/topic"]],
    ["combined", ["main", "origin/topic"]],
  ] as const)("%s mode lists %j", (mode, names) => {
    expect(branchRows(refs, mode).map((entry) => entry.displayName)).toEqual(names);
  });
});

describe("pinned branches", () => {
  it.each([
    ["drops names that are gone", { "/r": ["main", "old"] }, ["main"], { "/r": ["main"] }],
    ["leaves a list that still holds", { "/r": ["main"] }, ["main", "dev"], null],
    ["ignores a repository without pins", { "/other": ["x"] }, [], null],
  ])("%s", async (_, pinned, local, expected) => {
    const { prunePinned } = await import("./pinnedBranches");
    expect(prunePinned(pinned, "/r", local)).toEqual(expected);
  });
});
