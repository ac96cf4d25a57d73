import { describe, expect, it } from "vitest";
import { isBlankName, nameProblem, pathIn, renamedPath } from "./entryNames";

describe("entry names", () => {
  it.each([
    ["a/b", "A name cannot contain “/” or “\\”."],
    ["a\\b", "A name cannot contain “/” or “\\”."],
    [".", "“.” and “..” cannot be used as names."],
    ["..", "“.” and “..” cannot be used as names."],
    [".git", "“.git” is kept for Git’s own data."],
    [".gitignore", null],
    ["...", null],
    [" lead.txt", null],
  ])("%j: %s", (name, problem) => {
    expect(nameProblem(name)).toBe(problem);
  });

  it.each([["", true], ["  \t", true], ["x", false]])("%j is blank: %s", (name, blank) => {
    expect(isBlankName(name)).toBe(blank);
  });

  it.each([
    ["a/b.txt renamed c.txt stays in a", () => renamedPath("a/b.txt", "c.txt"), "a/c.txt"],
    ["a top-level entry renamed", () => renamedPath("b.txt", "c.txt"), "c.txt"],
    ["a new entry at the top level", () => pathIn("", "n.txt"), "n.txt"],
    ["a new entry in a folder", () => pathIn("a/b", "n.txt"), "a/b/n.txt"],
  ])("%s", (_name, made, expected) => {
    expect(made()).toBe(expected);
  });
});
