import { describe, expect, it } from "vitest";
import { branchRebaseSubmenu, rebaseOntoSourceEntry, type BranchRebaseContext } from "./rebaseMenu";

describe("the commit menu's rebase entry", () => {
  it.each([
    {
      name: "a row of another branch rebases the checked-out one onto it",
      source: { name: "topic", local: true },
      checkedOut: "main",
      expected: [{ label: "Rebase main onto topic", enabled: true, action: { kind: "rebaseBranch", branch: "main", target: "topic" } }],
    },
    {
      name: "a remote branch's row, on a detached HEAD",
      source: { name: "origin/topic", local: false },
      checkedOut: null,
      expected: [
        { label: "Rebase current branch onto origin/topic", enabled: true, action: { kind: "rebaseBranch", branch: "current branch", target: "origin/topic" } },
      ],
    },
    { name: "a row of the checked-out branch has none", source: { name: "main", local: true }, checkedOut: "main", expected: [] },
    { name: "a row without a branch has none", source: null, checkedOut: "main", expected: [] },
  ])("$name", ({ source, checkedOut, expected }) => {
    expect(rebaseOntoSourceEntry(source, checkedOut, false)).toEqual(expected);
  });

  it("waits while an action runs", () => {
    expect(rebaseOntoSourceEntry({ name: "topic", local: true }, "main", true)[0].enabled).toBe(false);
  });
});

describe("a branch menu's rebase submenu", () => {
  const context = (over: Partial<BranchRebaseContext> = {}): BranchRebaseContext => ({
    target: { name: "topic", local: true },
    checkedOutBranch: "main",
    selectedCommits: ["c2", "c1"],
    pending: false,
    ...over,
  });
  const shown = (over: Partial<BranchRebaseContext>) => branchRebaseSubmenu(context(over))?.submenu?.map((entry) => [entry.label, entry.detail, entry.action]) ?? null;

  it.each([
    {
      name: "another local branch with commits selected",
      over: {},
      expected: [
        ["Rebase selected onto topic", "2 commits on main", { kind: "rebaseSelection", commits: ["c2", "c1"], target: "topic" }],
        ["Rebase current branch", "main onto topic", { kind: "rebaseBranch", branch: "main", target: "topic" }],
        ["Rebase selected branch", "topic onto main", { kind: "rebaseBranch", branch: "topic", target: "main" }],
      ],
    },
    {
      name: "another local branch without a selection",
      over: { selectedCommits: [] },
      expected: [
        ["Rebase current branch", "main onto topic", { kind: "rebaseBranch", branch: "main", target: "topic" }],
        ["Rebase selected branch", "topic onto main", { kind: "rebaseBranch", branch: "topic", target: "main" }],
      ],
    },
    {
      name: "a remote branch, which cannot itself be rebased",
      over: { target: { name: "origin/topic", local: false }, selectedCommits: ["c1"] },
      expected: [
        ["Rebase selected onto origin/topic", "1 commit on main", { kind: "rebaseSelection", commits: ["c1"], target: "origin/topic" }],
        ["Rebase current branch", "main onto origin/topic", { kind: "rebaseBranch", branch: "main", target: "origin/topic" }],
      ],
    },
    {
      name: "a local branch on a detached HEAD, which has no branch to rebase it onto",
      over: { checkedOutBranch: null, selectedCommits: [] },
      expected: [["Rebase current branch", "current branch onto topic", { kind: "rebaseBranch", branch: "current branch", target: "topic" }]],
    },
    {
      name: "the checked-out branch itself rewrites its own history from its tip",
      over: { target: { name: "main", local: true }, tip: "t1" },
      expected: [
        ["Interactive rebase…", "Edit the commit plan before rewriting", { kind: "editRebasePlan", branch: "main", tip: "t1" }],
        ["Recompose…", "Drag commits directly in the graph", { kind: "recompose", branch: "main", tip: "t1" }],
      ],
    },
    { name: "the checked-out branch without a known tip", over: { target: { name: "main", local: true } }, expected: null },
  ])("$name", ({ over, expected }) => {
    expect(shown(over)).toEqual(expected);
  });

  it("waits, entries and all, while an action runs", () => {
    const submenu = branchRebaseSubmenu(context({ pending: true }))!;
    expect([submenu.label, submenu.enabled, ...submenu.submenu!.map((entry) => entry.enabled)]).toEqual(["Rebase", false, false, false, false]);
  });
});
