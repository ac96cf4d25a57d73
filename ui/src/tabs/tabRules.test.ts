import { describe, expect, it } from "vitest";
import {
  closeTabRule,
  contextMenuPosition,
  defaultTabLabel,
  dropSide,
  groupColorIndex,
  groupTabs,
  isDragDistance,
  renamedTabName,
  reorderTabs,
  tabLabel,
  tabLabelHints,
  upsertTab,
  visualOrder,
  WORKTREE_TAB_COLORS,
  type RepositoryTab,
} from "./tabRules";

const tab = (path: string, name: string, common?: string, gitDir?: string): RepositoryTab => ({
  path,
  name,
  gitCommonDirectory: common,
  gitDirectory: gitDir ?? common,
});
const A1 = tab("/r/a", "a", "/r/a/.git");
const A2 = tab("/r/a-wt", "a-wt", "/r/a/.git", "/r/a/.git/worktrees/a-wt");
const B1 = tab("/r/b", "b", "/r/b/.git");
const C1 = tab("/r/c", "c", "/r/c/.git");
const paths = (tabs: RepositoryTab[]) => tabs.map((t) => t.path);

describe("tab groups", () => {
  it("groups worktrees of one repository together in the order of their first tab", () => {
    const groups = groupTabs([A1, B1, A2]);
    expect(groups.map((g) => paths(g.tabs))).toEqual([["/r/a", "/r/a-wt"], ["/r/b"]]);
    expect(paths(visualOrder([A1, B1, A2]))).toEqual(["/r/a", "/r/a-wt", "/r/b"]);
  });

  it("falls back from the common directory to the git directory and the path", () => {
    expect(groupTabs([{ path: "/x", name: "x" }])[0].key).toBe("/x");
    expect(groupTabs([{ path: "/x", name: "x", gitDirectory: "/x/.git" }])[0].key).toBe("/x/.git");
  });

  it.each([
    ["", 0],
    ["a", 97 % 8],
    ["ab", (97 * 31 + 98) % 8],
  ])("colours the group key %j with index %i", (key, index) => {
    expect(groupColorIndex(key)).toBe(index);
  });

  it("keeps the hash within 32 bits for long keys", () => {
    const key = "/home/someone/projects/a-very-long-repository-name/.git".repeat(4);
    let hash = 0n;
    for (const ch of key) hash = (hash * 31n + BigInt(ch.charCodeAt(0))) % 2n ** 32n;
    expect(groupColorIndex(key)).toBe(Number(hash % 8n));
    expect(WORKTREE_TAB_COLORS).toHaveLength(8);
  });
});

describe("tab list rules", () => {
  it("replaces a tab in place or appends a new one", () => {
    const renamed = { ...B1, name: "b2" };
    expect(upsertTab([A1, B1, C1], renamed)).toEqual([A1, renamed, C1]);
    expect(paths(upsertTab([A1], B1))).toEqual(["/r/a", "/r/b"]);
  });

  it.each([
    { name: "active middle activates the next", active: "/r/b", closing: "/r/b", left: ["/r/a", "/r/c"], next: "/r/c" },
    { name: "active last activates the new last", active: "/r/c", closing: "/r/c", left: ["/r/a", "/r/b"], next: "/r/b" },
    { name: "inactive keeps the active", active: "/r/a", closing: "/r/c", left: ["/r/a", "/r/b"], next: "/r/a" },
    { name: "unknown path changes nothing", active: "/r/b", closing: "/r/z", left: ["/r/a", "/r/b", "/r/c"], next: "/r/b" },
    { name: "unknown path and no active gives the first", active: null, closing: "/r/z", left: ["/r/a", "/r/b", "/r/c"], next: "/r/a" },
  ])("closing: $name", ({ active, closing, left, next }) => {
    const result = closeTabRule([A1, B1, C1], active, closing);
    expect(paths(result.tabs)).toEqual(left);
    expect(result.active?.path ?? null).toBe(next);
  });

  it("closing the only tab leaves none", () => {
    expect(closeTabRule([A1], "/r/a", "/r/a")).toEqual({ tabs: [], active: null });
  });

  it.each([
    { name: "other group moves before the target group", source: "/r/b", target: "/r/a", order: ["/r/b", "/r/a", "/r/a-wt"] },
    { name: "within a group swaps", source: "/r/a-wt", target: "/r/a", order: ["/r/a-wt", "/r/a", "/r/b"] },
    { name: "same path unchanged", source: "/r/a", target: "/r/a", order: ["/r/a", "/r/b", "/r/a-wt"] },
    { name: "unknown source unchanged", source: "/r/z", target: "/r/a", order: ["/r/a", "/r/b", "/r/a-wt"] },
    { name: "group moves as a whole", source: "/r/a-wt", target: "/r/b", order: ["/r/a", "/r/a-wt", "/r/b"] },
  ])("reorder: $name", ({ source, target, order }) => {
    expect(paths(reorderTabs([A1, B1, A2], source, target))).toEqual(order);
  });

  it("moves a tab forward within a group to the target's former index", () => {
    const A3 = tab("/r/a3", "a3", "/r/a/.git", "/r/a/.git/worktrees/a3");
    expect(paths(reorderTabs([A1, A2, A3], "/r/a", "/r/a3"))).toEqual(["/r/a-wt", "/r/a3", "/r/a"]);
    expect(dropSide([A1, A2, A3], "/r/a", "/r/a3")).toBe("after");
    expect(dropSide([A1, A2, A3], "/r/a3", "/r/a")).toBe("before");
    expect(dropSide([A1, B1], "/r/a", "/r/b")).toBe("before");
  });
});

describe("tab labels", () => {
  const main = tab("/p/my-app", "my-app", "/p/my-app/.git");
  const feature = tab("/p/my_app_feature", "my_app_feature", "/p/my-app/.git", "/p/my-app/.git/worktrees/f");
  const other = tab("/p/other", "other", "/p/my-app/.git", "/p/my-app/.git/worktrees/o");
  const group = [main, feature, other];

  it.each([
    [main, "my-app"],
    [feature, "feature"],
    [other, "other"],
  ])("labels %o in a worktree group", (t, label) => {
    expect(defaultTabLabel(t, group)).toBe(label);
  });

  it("uses the common directory's name when the default worktree is not open", () => {
    const lone = [feature, other];
    expect(defaultTabLabel(feature, lone)).toBe("feature");
    const exact = tab("/p/x", "my-app", "/p/my-app/.git", "/p/my-app/.git/worktrees/x");
    expect(defaultTabLabel(exact, [exact, other])).toBe("my-app");
  });

  it("prefers a custom name and shows the plain name alone", () => {
    expect(tabLabel(B1, [B1], {})).toBe("b");
    expect(tabLabel(B1, [B1], { "/r/b": "Backend" })).toBe("Backend");
  });

  it.each([
    ["  New name  ", "b", "New name"],
    ["b", "b", null],
    ["   ", "b", null],
    ["x".repeat(200), "b", "x".repeat(128)],
  ])("renaming to %j (default %j) stores %j", (text, fallback, stored) => {
    expect(renamedTabName(text, fallback)).toBe(stored);
  });
});

describe("tab pointer rules", () => {
  it.each([
    [4, 0, false],
    [3, 3, false],
    [5, 0, true],
    [3, 4, true],
  ])("a move of (%i, %i) is a drag: %s", (dx, dy, drag) => {
    expect(isDragDistance(dx, dy)).toBe(drag);
  });

  it.each([
    { x: 10, y: 10, pr: false, at: { left: 10, top: 10 } },
    { x: 990, y: 790, pr: false, at: { left: 810, top: 535 } },
    { x: 990, y: 790, pr: true, at: { left: 810, top: 710 } },
    { x: 50, y: 50, pr: false, w: 100, h: 100, at: { left: 0, top: 0 } },
  ])("places the context menu for ($x, $y)", ({ x, y, pr, w, h, at }) => {
    expect(contextMenuPosition(x, y, w ?? 1000, h ?? 800, pr)).toEqual(at);
  });
});

describe("tab label hints", () => {
  it.each([
    ["two repositories named alike get their parent folders", [["/home/u/work/alpha", "alpha"], ["/tmp/clones/alpha", "alpha"]], { "/home/u/work/alpha": "work", "/tmp/clones/alpha": "clones" }],
    ["equal parent names climb until they differ", [["/a/src/alpha", "alpha"], ["/b/src/alpha", "alpha"]], { "/a/src/alpha": "a/src", "/b/src/alpha": "b/src" }],
    ["labels that differ only in case still clash", [["/x/Alpha", "Alpha"], ["/y/alpha", "alpha"]], { "/x/Alpha": "x", "/y/alpha": "y" }],
    ["distinct labels get none", [["/x/alpha", "alpha"], ["/x/beta", "beta"]], {}],
  ])("%s", (_name, entries, expected) => {
    const hints = tabLabelHints(entries.map(([path, label]) => ({ path, label })));
    expect(Object.fromEntries(hints)).toEqual(expected);
  });
});
