import { describe, expect, it } from "vitest";
import {
  DEFAULT_SIDEBAR_SECTION_LAYOUT,
  emptyListText,
  footerStatus,
  normaliseSectionLayout,
  repositoryDisplayName,
  sectionTrackHeights,
  visibleSections,
  worktreeShortName,
} from "./sectionLayout";

describe("sidebar sections", () => {
  it("leaves the hosting sections out without the GitHub CLI", () => {
    expect(visibleSections(false)).toEqual(["branches", "remotes", "stashes", "reflog", "tags"]);
    expect(visibleSections(true)).toHaveLength(7);
  });

  it.each([
    ["nothing stored", null, DEFAULT_SIDEBAR_SECTION_LAYOUT],
    ["a share below the minimum", { ...DEFAULT_SIDEBAR_SECTION_LAYOUT, branches: 0.5, remotes: 0.01 }, DEFAULT_SIDEBAR_SECTION_LAYOUT],
    ["a missing share", { branches: 0.5 }, DEFAULT_SIDEBAR_SECTION_LAYOUT],
    ["a share that is text", { ...DEFAULT_SIDEBAR_SECTION_LAYOUT, tags: "0.2" }, DEFAULT_SIDEBAR_SECTION_LAYOUT],
  ])("%s gives the defaults", (_, stored, expected) => {
    expect(normaliseSectionLayout(stored)).toEqual(expected);
  });

  it("normalises equal shares to one seventh each", () => {
    const stored = Object.fromEntries(Object.keys(DEFAULT_SIDEBAR_SECTION_LAYOUT).map((id) => [id, 0.2]));
    expect(Object.values(normaliseSectionLayout(stored))).toEqual(Array(7).fill(0.142857));
  });

  const sections = visibleSections(false);
  const layout = DEFAULT_SIDEBAR_SECTION_LAYOUT;

  it("gives branches its natural height when below its share and tags the rest", () => {
    const heights = sectionTrackHeights(sections, new Set(), layout, 1000, {
      branches: { natural: 120, minimum: 100 },
      remotes: { natural: 60, minimum: 80 },
    });
    expect(heights.branches).toBe(120);
    expect(heights.remotes).toBe(80);
    const used = sections.reduce((sum, id) => sum + heights[id], 0);
    expect(used).toBe(1000 - 4 * 15);
  });

  it("gives tags all the space when every other section is collapsed", () => {
    const collapsed = new Set(["branches", "remotes", "stashes", "reflog"]);
    const heights = sectionTrackHeights(sections, collapsed, layout, 600, {});
    expect(heights.tags).toBe(600 - 4 * 15 - 4 * 31);
    expect(heights.branches).toBe(31);
  });

  it("gives the branches header all the space when every section is collapsed", () => {
    const heights = sectionTrackHeights(sections, new Set(sections), layout, 600, {});
    expect(heights.branches).toBe(600 - 4 * 31 - 4 * 3);
    expect(heights.tags).toBe(31);
  });
});

describe("sidebar names and status", () => {
  it.each([
    [{ name: "x", gitCommonDirectory: "/p/my-app/.git" }, "my-app"],
    [{ name: "x", gitCommonDirectory: "/p/bare.git" }, "bare"],
    [{ name: "x", gitCommonDirectory: null }, "x"],
  ])("display name of %o is %s", (snapshot, name) => {
    expect(repositoryDisplayName(snapshot)).toBe(name);
  });

  it.each([
    ["my_app_feature", "my-app", "feature"],
    ["my-app", "my-app", "default"],
    ["other", "my-app", "default"],
  ])("worktree %s of %s is %s", (worktree, repo, short) => {
    expect(worktreeShortName(worktree, repo)).toBe(short);
  });

  it.each([
    [true, true, 3, "Running Git action"],
    [false, true, 3, "Refreshing"],
    [false, false, 3, "3 local changes"],
    [false, false, 0, "Working tree clean"],
  ])("footer pending=%s loading=%s changes=%d reads %s", (pending, loading, changes, text) => {
    expect(footerStatus(pending, loading, changes)).toBe(text);
  });
});

describe("section divider drag", async () => {
  const { dividerPair, dragSectionHeights, sharesFromHeights } = await import("./sectionLayout");
  const sections = visibleSections(false);
  const sizes = {
    branches: { height: 300, minimum: 100 },
    remotes: { height: 120, minimum: 80 },
    stashes: { height: 100, minimum: 80 },
    reflog: { height: 120, minimum: 80 },
    tags: { height: 120, minimum: 80 },
  };

  it("pairs the nearest expanded sections around a divider", () => {
    expect(dividerPair(sections, new Set(), 2)).toEqual({ upper: "remotes", lower: "stashes" });
    expect(dividerPair(sections, new Set(["remotes"]), 2)).toEqual({ upper: "branches", lower: "stashes" });
    expect(dividerPair(sections, new Set(["stashes", "reflog", "tags"]), 2)).toBeNull();
    expect(dividerPair(visibleSections(true), new Set(["pull-requests", "actions"]), 4)).toEqual({ upper: "remotes", lower: "stashes" });
  });

  it("dragging the divider above tags down by 500 px grows reflog from branches only", () => {
    const heights = dragSectionHeights(sizes, "reflog", "tags", 500);
    expect(heights.tags).toBe(80);
    expect(heights.branches).toBe(100);
    expect(heights.remotes).toBe(120);
    expect(heights.stashes).toBe(100);
    expect(heights.reflog).toBe(120 + 40 + 200);
  });

  it("moves space inside the pair while the lower section has room", () => {
    const heights = dragSectionHeights(sizes, "branches", "remotes", 30);
    expect(heights).toMatchObject({ branches: 330, remotes: 90, stashes: 100 });
  });

  it("takes from the donors in order, then back from the growing section", () => {
    const heights = dragSectionHeights(sizes, "remotes", "stashes", 200);
    expect(heights).toMatchObject({ stashes: 80, branches: 120, remotes: 320 });
    const upward = dragSectionHeights(sizes, "branches", "remotes", -400);
    expect(upward).toMatchObject({ branches: 100, stashes: 80, tags: 80, reflog: 80, remotes: 420 });
  });

  it("stores shares as heights over their sum", () => {
    const shares = sharesFromHeights(DEFAULT_SIDEBAR_SECTION_LAYOUT, { branches: 300, tags: 100 });
    expect(shares.branches).toBe(0.75);
    expect(shares.tags).toBe(0.25);
    expect(shares.remotes).toBe(DEFAULT_SIDEBAR_SECTION_LAYOUT.remotes);
  });
});

describe("empty branch and tag lists", () => {
  it.each([
    ["branches", "", "No branches yet"],
    ["branches", "  ", "No branches yet"],
    ["branches", "feat", "No branches match"],
    ["tags", "", "No tags yet"],
    ["tags", "/^v2/", "No tags match"],
  ] as const)("%s filtered by %j say %j", (kind, filter, text) => {
    expect(emptyListText(kind, filter)).toBe(text);
  });
});
