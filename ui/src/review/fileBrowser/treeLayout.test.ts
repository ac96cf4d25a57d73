import { describe, expect, it } from "vitest";
import type { FileTreeEntry } from "../../ipc/generated/commandResults";
import { parseFileFilter } from "./fileFilter";
import { browserFiles, buildTree } from "./fileTree";
import { shownFiles } from "./shownFiles";
import { treeLayout, treeRows, type RowOptions } from "./treeLayout";

const clean = (path: string): FileTreeEntry => ({ path, state: "clean" });
const entries = [
  ...Array.from({ length: 12 }, (_, index) => clean(`big/f${String(index).padStart(2, "0")}.txt`)),
  ...Array.from({ length: 5 }, (_, index) => clean(`big/d${index}/x.txt`)),
  clean("a/b/c.txt"),
  clean("a/d.txt"),
  { path: "a/out.log", state: "ignored" as const },
  clean("top.txt"),
];
const tree = buildTree(browserFiles(entries, new Map()), ["a/made", "big/d1/new"]);
const base: RowOptions = { isOpen: () => true, limitOf: () => 200, selected: null, creating: null };

describe("laying out only the drawn rows", () => {
  it.each<[string, Partial<RowOptions>]>([
    ["everything open", {}],
    ["some folders closed", { isOpen: (folder) => folder !== "big/d1" && folder !== "a" }],
    ["a page of 3 with the file under review past it", { limitOf: () => 3, selected: "big/f10.txt" }],
    ["a page of 2 with the file under review in a folder past it", { limitOf: () => 2, selected: "big/d4/x.txt" }],
    ["a new-entry row in a closed folder", { isOpen: () => false, creating: { folder: "big/d2", entry: "file" } }],
    ["a text filter", { shown: shownFiles(tree, parseFileFilter("x"), false) }],
    ["an expression with the ignored files", { shown: shownFiles(tree, parseFileFilter("/\\.(log|txt)$/"), true) }],
    ["a filter and a page of 4", { limitOf: () => 4, shown: shownFiles(tree, parseFileFilter("f0"), false), selected: "big/f09.txt" }],
  ])("makes each window as the whole list has it, and finds each file's row: %s", (_name, options) => {
    const whole = treeRows(tree, { ...base, ...options });
    const layout = treeLayout(tree, { ...base, ...options });
    expect(layout.length).toBe(whole.length);
    for (let start = 0; start <= whole.length; start += 1) {
      for (const size of [1, 4, 9]) expect(layout.rows(start, start + size)).toEqual(whole.slice(start, start + size));
    }
    whole.forEach((row, index) => {
      if (row.kind === "file") expect(layout.indexOfFile(row.file.path)).toBe(index);
    });
  });

  it.each<[string, string, Partial<RowOptions>]>([
    ["in a closed folder", "a/b/c.txt", { isOpen: (folder) => folder !== "a/b" }],
    ["just past the page", "big/f03.txt", { limitOf: () => 3 }],
    ["filtered out", "top.txt", { shown: shownFiles(tree, parseFileFilter("big"), false) }],
    ["not in the tree", "nowhere.txt", {}],
  ])("gives no row to a file %s", (_name, path, options) => {
    expect(treeLayout(tree, { ...base, ...options }).indexOfFile(path)).toBe(-1);
  });
});
