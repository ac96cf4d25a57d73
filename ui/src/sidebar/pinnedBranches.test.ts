import { describe, expect, it } from "vitest";
import { prunePinned } from "./pinnedBranches";

describe("pinned branches", () => {
  it.each([
    ["drops names that are gone", { "/r": ["main", "old"] }, ["main"], { "/r": ["main"] }],
    ["leaves a list that still holds", { "/r": ["main"] }, ["main", "dev"], null],
    ["ignores a repository without pins", { "/other": ["x"] }, [], null],
  ])("%s", (_, pinned, local, expected) => {
    expect(prunePinned(pinned, "/r", local)).toEqual(expected);
  });
});

describe("pinning", () => {
  it.each([
    ["pins at the end", { "/r": ["main"] }, "dev", ["main", "dev"]],
    ["unpins", { "/r": ["main", "dev"] }, "main", ["dev"]],
    ["pins the first of a repository", {}, "main", ["main"]],
  ])("%s", async (_, pinned, branch, expected) => {
    const { togglePinned } = await import("./pinnedBranches");
    expect(togglePinned(pinned, "/r", branch)["/r"]).toEqual(expected);
  });
});
