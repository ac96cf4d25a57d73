import { describe, expect, it } from "vitest";
import { commitMenuEntries, type CommitMenuContext } from "./commitMenu";

const rows = ["c5", "c4", "c3", "c2", "c1"];
const context = (over: Partial<CommitMenuContext> = {}): CommitMenuContext => ({
  commit: "c3",
  focusedCommit: "c5",
  selectedCommits: new Set(["c5"]),
  commitRows: rows,
  pending: false,
  ...over,
});
const shown = (entries: ReturnType<typeof commitMenuEntries>) =>
  entries.map((entry) => [entry.label, entry.enabled, ...(entry.submenu ?? []).map((item) => `${item.label}${item.enabled ? "" : " (disabled)"}`)]);

describe("the commit menu", () => {
  it("offers its entries in order, each enabled while nothing runs", () => {
    expect(shown(commitMenuEntries(context()))).toEqual([
      ["Compare diff", true],
      ["Cherry-pick commit", true],
      ["Revert commit", true],
      ["Reset to commit", true, "Hard", "Mixed (unstage changes)", "Soft (keep changes)"],
      ["Create branch", true],
      ["Create tag", true],
    ]);
  });

  it("disables every action while one is pending, comparing excepted", () => {
    expect(shown(commitMenuEntries(context({ pending: true })))).toEqual([
      ["Compare diff", true],
      ["Cherry-pick commit", false],
      ["Revert commit", false],
      ["Reset to commit", false, "Hard (disabled)", "Mixed (unstage changes) (disabled)", "Soft (keep changes) (disabled)"],
      ["Create branch", false],
      ["Create tag", false],
    ]);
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
    expect(entries[1]).toEqual({ label, enabled: true, action });
  });

  it("each reset mode acts on the clicked commit", () => {
    const reset = commitMenuEntries(context())[3];
    expect(reset.submenu?.map((item) => item.action)).toEqual([
      { kind: "reset", target: "c3", mode: "hard" },
      { kind: "reset", target: "c3", mode: "mixed" },
      { kind: "reset", target: "c3", mode: "soft" },
    ]);
  });
});
