import { describe, expect, it } from "vitest";
import type { FileTreeEntry } from "../../ipc/generated/commandResults";
import { parseFileFilter } from "./fileFilter";
import { browserFiles, buildTree, fileTitle, moreText, shownState, withoutEntry, type BrowserRow } from "./fileTree";
import { shownFiles } from "./shownFiles";
import { treeRows, type RowOptions } from "./treeLayout";

const clean = (path: string): FileTreeEntry => ({ path, state: "clean" });
const filesOf = (entries: FileTreeEntry[], draft: Record<string, string[]> = {}) => browserFiles(entries, new Map(Object.entries(draft)));
const allOpen: RowOptions = { isOpen: () => true, limitOf: () => 200, selected: null, creating: null };
const describeRow = (row: BrowserRow): string => {
  switch (row.kind) {
    case "folder":
      return `${"  ".repeat(row.depth)}${row.folder.name}/${row.folder.empty ? " (empty)" : ""}${row.folder.tone ? ` [${row.folder.tone}]` : ""}`;
    case "file":
      return `${"  ".repeat(row.depth)}${row.file.name}`;
    case "create":
      return `${"  ".repeat(row.depth)}+${row.entry}`;
    case "more":
      return `${"  ".repeat(row.depth)}${moreText(row.remaining)}`;
  }
};
const rowsOf = (entries: FileTreeEntry[], options: Partial<RowOptions> = {}, created: string[] = [], draft: Record<string, string[]> = {}) =>
  treeRows(buildTree(filesOf(entries, draft), created), { ...allOpen, ...options }).map(describeRow);

describe("the browser's tree", () => {
  it("lists folders by name, then files, at every level; a made folder with nothing in it is empty", () => {
    const entries = ["z.txt", "b/y.txt", "a.txt", "b/a/x.txt", "A/q.txt"].map(clean);
    expect(rowsOf(entries, {}, ["b/new", "c"])).toEqual(["A/", "  q.txt", "b/", "  a/", "    x.txt", "  new/ (empty)", "  y.txt", "c/ (empty)", "a.txt", "z.txt"]);
  });

  it("draws closed folders without their contents and puts a new-entry row at the top of its folder", () => {
    const entries = ["src/a.ts", "src/lib/b.ts", "top.ts"].map(clean);
    expect(rowsOf(entries, { isOpen: (folder) => folder !== "src/lib" })).toEqual(["src/", "  lib/", "  a.ts", "top.ts"]);
    // Creating inside a closed folder opens the way to it.
    expect(rowsOf(entries, { isOpen: () => false, creating: { folder: "src/lib", entry: "file" } })).toEqual(["src/", "  lib/", "    +file", "    b.ts", "  a.ts", "top.ts"]);
    expect(rowsOf(entries, { isOpen: () => false, creating: { folder: "", entry: "folder" } })).toEqual(["+folder", "src/", "top.ts"]);
  });

  it.each([
    ["nothing changed", {}, null],
    ["only files new to the draft", { "f/a": ["A"], "f/d/b": ["?"] }, "green"],
    ["a new file beside a changed one", { "f/a": ["A"], "f/d/b": ["M"] }, "amber"],
    ["a file added and then changed again", { "f/a": ["A", "M"] }, "amber"],
    ["a deletion", { "f/a": ["D"] }, "amber"],
  ])("tones a folder holding %s", (_name, draft, tone) => {
    const root = buildTree(filesOf([clean("f/a"), clean("f/d/b"), clean("f/c")], draft), []);
    expect(root.folders[0].tone).toBe(tone);
  });

  it("tones a folder of ignored files only as ignored", () => {
    const root = buildTree(filesOf([{ path: "out/a.o", state: "ignored" }, { path: "mixed/a.o", state: "ignored" }, clean("mixed/b.c")]), ["out/made"]);
    expect(root.folders.map((folder) => [folder.name, folder.tone])).toEqual([
      ["mixed", null],
      ["out", "ignored"],
    ]);
  });

  it.each([
    ["its own state without a draft status", "modified", [], "modified"],
    ["added when staged as new", "clean", ["A"], "added"],
    ["added when not tracked yet", "clean", ["?"], "added"],
    ["modified for any other status", "clean", ["M"], "modified"],
    ["modified when added and changed again", "clean", ["A", "M"], "added"],
    ["deleted when the draft deletes it", "clean", ["D"], "deleted"],
    ["modified when renamed", "clean", ["R"], "modified"],
  ] as const)("shows a file's state: %s", (_name, state, draft, expected) => {
    expect(shownState({ path: "a", state }, draft)).toBe(expected);
  });

  it.each([
    ["added", "New: a/b.txt"],
    ["deleted", "Deleted: a/b.txt"],
    ["ignored", "Ignored: a/b.txt"],
    ["modified", "Changed: a/b.txt"],
    ["clean", "Tracked: a/b.txt"],
  ] as const)("titles a %s file", (state, title) => {
    expect(fileTitle(filesOf([{ path: "a/b.txt", state }])[0])).toBe(title);
  });
});

describe("paging a folder level", () => {
  const many = Array.from({ length: 450 }, (_, index) => clean(`big/f${String(index).padStart(3, "0")}.txt`));
  const fileRows = (rows: string[]) => rows.filter((row) => row.trim().startsWith("f")).length;

  it.each([
    [200, 200, "  Show more files and folders (250 remaining)"],
    [400, 400, "  Show more files and folders (50 remaining)"],
    [600, 450, "  f449.txt"],
  ])("with a limit of %i shows %i of 450 files", (limit, shown, last) => {
    const rows = rowsOf(many, { limitOf: () => limit });
    expect(fileRows(rows)).toBe(shown);
    expect(rows.at(-1)).toBe(last);
  });

  it("counts folders and files apart, each up to the limit", () => {
    const entries = [...Array.from({ length: 3 }, (_, index) => clean(`d${index}/x`)), ...Array.from({ length: 3 }, (_, index) => clean(`f${index}`))];
    expect(rowsOf(entries, { isOpen: () => false, limitOf: () => 2 })).toEqual(["d0/", "d1/", "f0", "f1", "Show more files and folders (2 remaining)"]);
  });

  it("always shows the file under review and the folder holding it", () => {
    const entries = [...Array.from({ length: 5 }, (_, index) => clean(`d${index}/x`)), ...Array.from({ length: 5 }, (_, index) => clean(`f${index}`))];
    expect(rowsOf(entries, { limitOf: () => 1, selected: "d3/x" })).toEqual(["d0/", "  x", "d3/", "  x", "f0", "Show more files and folders (7 remaining)"]);
    expect(rowsOf(entries, { isOpen: () => false, limitOf: () => 1, selected: "f4" })).toEqual(["d0/", "f0", "f4", "Show more files and folders (7 remaining)"]);
  });
});

describe("filtering the tree", () => {
  const root = buildTree(filesOf([clean("src/app.ts"), clean("src/app.test.ts"), { path: "build/app.test.js", state: "ignored" }, clean("docs/guide.md")]), ["src/tests", "docs/new"]);
  it.each([
    ["no filter shows ignored files too", "", false, ["build/ [ignored]", "  app.test.js", "docs/", "  new/ (empty)", "  guide.md", "src/", "  tests/ (empty)", "  app.test.ts", "  app.ts"]],
    ["a filter leaves ignored files out, and keeps made folders whose path passes", "test", false, ["src/", "  tests/ (empty)", "  app.test.ts"]],
    ["unless ignored files are asked for", "test", true, ["build/ [ignored]", "  app.test.js", "src/", "  tests/ (empty)", "  app.test.ts"]],
    ["nothing passing", "zzz", false, []],
  ])("%s", (_name, text, includeIgnored, expected) => {
    expect(treeRows(root, { ...allOpen, shown: shownFiles(root, parseFileFilter(text), includeIgnored) }).map(describeRow)).toEqual(expected);
  });
});

describe("removing an entry", () => {
  it("takes the entry and everything under it, but not a sibling sharing its prefix", () => {
    const entries = ["src", "src/a", "src/b/c", "srcx/d", "other"].map((path) => ({ path }));
    expect(withoutEntry(entries, "src").map((entry) => entry.path)).toEqual(["srcx/d", "other"]);
  });
});
