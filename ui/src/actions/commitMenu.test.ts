import { describe, expect, it } from "vitest";
import { branchMergeEntries, commitMenuEntries, type CommitMenuContext } from "./commitMenu";

const rows = ["c5", "c4", "c3", "c2", "c1"];
const context = (over: Partial<CommitMenuContext> = {}): CommitMenuContext => ({
  commit: "c3",
  focusedCommit: "c5",
  selectedCommits: new Set(["c5"]),
  commitRows: rows,
  pending: false,
  checkedOutBranch: "main",
  headCommit: "c5",
  ...over,
});
const entry = (entries: ReturnType<typeof commitMenuEntries>, label: string) => entries.find((item) => item.label === label);
const shown = (entries: ReturnType<typeof commitMenuEntries>) =>
  entries.map((entry) => [entry.label, entry.enabled, ...(entry.submenu ?? []).map((item) => `${item.label}${item.enabled ? "" : " (disabled)"}`)]);

describe("the commit menu", () => {
  it("offers its entries in order, each enabled while nothing runs", () => {
    expect(shown(commitMenuEntries(context()))).toEqual([
      ["Compare diff", true],
      ["Squash selected commits", false],
      ["Fast-forward to this commit", true],
      ["Checkout detached HEAD", true],
      ["Cherry-pick commit", true],
      ["Revert commit", true],
      ["Create branch", true],
      ["Create worktree here", true],
      ["Create tag", true],
      ["Drop commit", true],
      ["Reset to commit", true, "Hard", "Mixed (unstage changes)", "Soft (keep changes)"],
    ]);
  });

  it("disables every action while one is pending, comparing excepted", () => {
    expect(shown(commitMenuEntries(context({ pending: true })))).toEqual([
      ["Compare diff", true],
      ["Squash selected commits", false],
      ["Fast-forward to this commit", false],
      ["Checkout detached HEAD", false],
      ["Cherry-pick commit", false],
      ["Revert commit", false],
      ["Create branch", false],
      ["Create worktree here", false],
      ["Create tag", false],
      ["Drop commit", false],
      ["Reset to commit", false, "Hard (disabled)", "Mixed (unstage changes) (disabled)", "Soft (keep changes) (disabled)"],
    ]);
  });

  it.each([
    { name: "two selected commits squash in row order", selected: ["c2", "c4"], pending: false, enabled: true, commits: ["c4", "c2"] },
    { name: "one selected commit cannot squash", selected: ["c4"], pending: false, enabled: false, commits: ["c4"] },
    { name: "nothing squashes while an action runs", selected: ["c2", "c4", "c3"], pending: true, enabled: false, commits: ["c4", "c3", "c2"] },
  ])("squash selected commits: $name", ({ selected, pending, enabled, commits }) => {
    expect(entry(commitMenuEntries(context({ selectedCommits: new Set(selected), pending })), "Squash selected commits")).toMatchObject({
      label: "Squash selected commits",
      enabled,
      action: { kind: "squashSelection", commits },
    });
  });

  it.each([
    { name: "with a checked-out branch", checkedOutBranch: "main", enabled: true },
    { name: "on a detached HEAD", checkedOutBranch: null, enabled: false },
  ])("drop commit $name", ({ checkedOutBranch, enabled }) => {
    expect(entry(commitMenuEntries(context({ checkedOutBranch })), "Drop commit")).toEqual({
      label: "Drop commit",
      enabled,
      action: { kind: "dropCommit", commit: "c3" },
      // The last group, set apart and in red.
      separatorBefore: true,
      destructive: true,
    });
  });

  it("a recomposition session puts its own steps first", () => {
    const [edit, reword, next] = commitMenuEntries(context({ recomposing: true }));
    expect([edit, reword]).toEqual([
      { label: "Edit commit during rebase", enabled: true, action: { kind: "editDuringRebase", commit: "c3" } },
      { label: "Reword commit", enabled: true, action: { kind: "rewordCommit", commit: "c3" } },
    ]);
    expect(next.label).toBe("Compare diff");
    const detached = commitMenuEntries(context({ recomposing: true, checkedOutBranch: null }));
    expect(detached.slice(0, 2).map((item) => item.enabled)).toEqual([false, false]);
  });

  it.each([
    { name: "no commit is focused", focusedCommit: null, enabled: false },
    { name: "the focused commit is the one clicked", focusedCommit: "c3", enabled: false },
    { name: "another commit is focused", focusedCommit: "c1", enabled: true },
  ])("compare diff when $name", ({ focusedCommit, enabled }) => {
    const [compare] = commitMenuEntries(context({ focusedCommit }));
    expect(compare).toEqual({ label: "Compare diff", enabled, action: { kind: "compare", target: "c3" } });
  });

  it.each([
    { name: "a commit of a three-commit selection picks the selection in row order", selected: ["c2", "c4", "c3"], label: "Cherry-pick 3 commits", action: { kind: "cherryPickSelection", commits: ["c4", "c3", "c2"] } },
    { name: "a commit outside the selection picks itself", selected: ["c5", "c4"], label: "Cherry-pick commit", action: { kind: "cherryPick", commit: "c3" } },
    { name: "a selection of one picks the clicked commit", selected: ["c3"], label: "Cherry-pick commit", action: { kind: "cherryPick", commit: "c3" } },
    { name: "a selection whose other rows are gone picks the clicked commit", selected: ["c3", "gone"], label: "Cherry-pick commit", action: { kind: "cherryPick", commit: "c3" } },
  ])("$name", ({ selected, label, action }) => {
    const entries = commitMenuEntries(context({ focusedCommit: selected[0], selectedCommits: new Set(selected) }));
    expect(entries[4]).toEqual({ label, enabled: true, action });
  });

  it("each reset mode acts on the clicked commit", () => {
    const reset = entry(commitMenuEntries(context()), "Reset to commit")!;
    expect(reset.submenu?.map((item) => item.action)).toEqual([
      { kind: "reset", target: "c3", mode: "hard" },
      { kind: "reset", target: "c3", mode: "mixed" },
      { kind: "reset", target: "c3", mode: "soft" },
    ]);
  });

  it.each([
    {
      name: "a local branch offers every mode into the checked-out branch",
      source: { name: "topic", local: true },
      checkedOutBranch: "main",
      expected: ["Merge into main", "Merge (try fast-forward)", "Merge commit", "Rebase and merge", "Squash merge", "Into working tree", "Preview"],
    },
    {
      name: "a remote branch cannot be rebased and merged",
      source: { name: "origin/topic", local: false },
      checkedOutBranch: "main",
      expected: ["Merge into main", "Merge (try fast-forward)", "Merge commit", "Squash merge", "Into working tree", "Preview"],
    },
    {
      name: "a detached HEAD is the current branch",
      source: { name: "topic", local: true },
      checkedOutBranch: null,
      expected: ["Merge into current branch", "Merge (try fast-forward)", "Merge commit", "Rebase and merge", "Squash merge", "Into working tree", "Preview"],
    },
  ])("the merge submenu: $name", ({ source, checkedOutBranch, expected }) => {
    const entries = commitMenuEntries(context({ mergeSource: source, checkedOutBranch }));
    expect(entries[1].label).toBe(expected[0]);
    expect(entries[1].submenu?.map((item) => item.label)).toEqual(expected.slice(1));
  });

  it("the merge submenu's entries merge the row's branch into the checked-out one, each in its mode", () => {
    const [, merge] = commitMenuEntries(context({ mergeSource: { name: "topic", local: true } }));
    const request = { source: "topic", destination: null };
    expect(merge.submenu?.map((item) => item.action)).toEqual([
      { kind: "merge", request, mode: "default" },
      { kind: "merge", request, mode: "noFastForward" },
      { kind: "merge", request, mode: "rebaseAndMerge" },
      { kind: "merge", request, mode: "squashMerge" },
      { kind: "merge", request, mode: "intoWorkingTree" },
      { kind: "mergePreview", request },
    ]);
    const pending = commitMenuEntries(context({ mergeSource: { name: "topic", local: true }, pending: true }))[1];
    expect([pending.enabled, ...(pending.submenu ?? []).map((item) => item.enabled)]).toEqual([false, false, false, false, false, false, false]);
  });

  it("a row of another branch offers rebasing the checked-out branch onto it, right after merging it", () => {
    const labels = commitMenuEntries(context({ mergeSource: { name: "topic", local: true } })).map((item) => item.label);
    expect(labels.slice(0, 5)).toEqual(["Compare diff", "Merge into main", "Rebase main onto topic", "Squash selected commits", "Fast-forward to this commit"]);
  });

  it("a row of the checked-out branch has no merge submenu", () => {
    const entries = commitMenuEntries(context({ mergeSource: { name: "main", local: true } }));
    expect(entries.map((item) => item.label)).not.toContain("Merge into main");
  });

  it.each([
    { name: "another commit on a branch", over: {}, enabled: true },
    { name: "the head commit", over: { commit: "c5" }, enabled: false },
    { name: "a detached HEAD", over: { checkedOutBranch: null }, enabled: false },
    { name: "while an action runs", over: { pending: true }, enabled: false },
  ])("fast-forward to $name", ({ over, enabled }) => {
    expect(entry(commitMenuEntries(context(over)), "Fast-forward to this commit")?.enabled).toBe(enabled);
  });

  it.each([
    { name: "the row's branch", mergeSource: { name: "topic", local: true }, label: "topic" },
    { name: "this commit without one", mergeSource: null, label: "this commit" },
  ])("fast-forward names $name", ({ mergeSource, label }) => {
    const fastForward = entry(commitMenuEntries(context({ mergeSource })), "Fast-forward to this commit");
    expect(fastForward?.action).toEqual({ kind: "fastForward", target: "c3", label });
  });
});

describe("a branch menu's merge entries", () => {
  const shownModes = (entries: ReturnType<typeof branchMergeEntries>) =>
    entries.map((item) => [item.label, ...(item.submenu ?? []).map((mode) => mode.label)]);

  it("merge a local branch either way, into itself neither", () => {
    expect(shownModes(branchMergeEntries({ name: "topic", local: true }, "main", false))).toEqual([
      ["Merge selected branch into checked out", "Merge (try fast-forward)", "Merge commit", "Rebase and merge", "Squash merge", "Into working tree", "Preview"],
      ["Merge checked out branch into selected", "Merge (try fast-forward)", "Merge commit", "Squash merge", "Preview"],
    ]);
    expect(branchMergeEntries({ name: "main", local: true }, "main", false)).toEqual([]);
  });

  it.each([
    { name: "a remote branch", selected: { name: "origin/topic", local: false }, checkedOut: "main" },
    { name: "a local branch on a detached HEAD", selected: { name: "topic", local: true }, checkedOut: null },
  ])("merge $name only into what HEAD stands on", ({ selected, checkedOut }) => {
    const entries = branchMergeEntries(selected, checkedOut, false);
    expect(entries.map((item) => item.label)).toEqual(["Merge selected branch into checked out"]);
  });

  it("the checked-out branch into the selected one goes to that branch", () => {
    const [, into] = branchMergeEntries({ name: "release", local: true }, "main", false);
    expect(into.submenu?.map((mode) => mode.action)).toEqual([
      { kind: "merge", request: { source: "main", destination: "release" }, mode: "default" },
      { kind: "merge", request: { source: "main", destination: "release" }, mode: "noFastForward" },
      { kind: "merge", request: { source: "main", destination: "release" }, mode: "squashMerge" },
      { kind: "mergePreview", request: { source: "main", destination: "release" } },
    ]);
  });
});
