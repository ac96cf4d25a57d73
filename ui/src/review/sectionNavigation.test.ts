import { describe, expect, it } from "vitest";
import { draftBuckets, sectionModel, sectionRows } from "./draftBuckets";
import { entry } from "./reviewFixtures.testSupport";
import { neighbourFile, sectionKey } from "./sectionNavigation";

const rows = (closed: string[] = []) => sectionRows(sectionModel(draftBuckets([entry("lib/a"), entry("lib/b"), entry("top")]).unstaged), "tree", new Set(closed));

describe("section keys", () => {
  it.each([
    [null, "ArrowDown", { kind: "move", key: "folder:lib" }],
    ["folder:lib", "j", { kind: "move", key: "file:lib/a" }],
    ["file:top", "ArrowDown", { kind: "move", key: "file:top" }],
    ["file:lib/b", "k", { kind: "move", key: "file:lib/a" }],
    ["folder:lib", "ArrowUp", { kind: "move", key: "folder:lib" }],
    ["folder:lib", "h", { kind: "fold", folder: "lib", open: false }],
    ["folder:lib", "ArrowRight", { kind: "none" }],
    ["file:lib/a", "ArrowLeft", { kind: "none" }],
  ])("from %s, %s gives %j", (focused, key, step) => {
    expect(sectionKey(rows(), focused, key)).toEqual(step);
  });

  it("opens a closed folder with l", () => {
    expect(sectionKey(rows(["lib"]), "folder:lib", "l")).toEqual({ kind: "fold", folder: "lib", open: true });
  });
});

describe("the selection after a file leaves its section", () => {
  it.each([
    ["lib/a", "lib/b"],
    ["top", "lib/b"],
    ["missing", null],
  ])("after %s comes %s", (path, next) => {
    expect(neighbourFile(rows(), path)).toBe(next);
  });

  it("has nowhere to go from the only file", () => {
    expect(neighbourFile(sectionRows(sectionModel(draftBuckets([entry("one")]).unstaged), "list", new Set()), "one")).toBeNull();
  });
});
