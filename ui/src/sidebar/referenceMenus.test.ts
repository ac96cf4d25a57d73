import { describe, expect, it } from "vitest";
import type { CommitMenuEntry } from "../actions/commitMenu";
import { referenceEntry } from "./referenceFixtures.testSupport";
import { referenceMenuEntries, type ReferenceMenuContext } from "./referenceMenus";

const T = "t".repeat(40);
const entry = (kind: "branch" | "remote" | "tag", name: string, over: Parameters<typeof referenceEntry>[2] = {}) => referenceEntry(kind, name, { target: T, ...over });

const context = (over: Partial<ReferenceMenuContext>): ReferenceMenuContext => ({
  entry: entry("branch", "topic"),
  placement: "sidebar",
  headBranch: "main",
  selectedCommit: null,
  pinned: [],
  pending: false,
  ...over,
});

const shown = (entries: CommitMenuEntry[]) =>
  entries.map((item) => (item.submenu ? [item.label, item.enabled, item.submenu.map((sub) => sub.label)] : [item.label, item.enabled]));

describe("the branch menu", () => {
  it.each([
    [
      "another local branch",
      {},
      [
        ["Go to branch head", true],
        ["Pull", false],
        ["Push topic", true, ["Push", "Force push (with lease)"]],
        ["Filter", true, ["Hide branch", "Isolate branch", "Isolate with ancestry"]],
        ["Copy branch name", true],
        ["Switch to topic", true],
        ["Pin topic", true],
        ["Rename local branch", true],
        ["Change upstream ref", true],
        ["Reset to upstream", false],
        ["Merge selected branch into checked out", true, ["Merge (try fast-forward)", "Merge commit", "Rebase and merge", "Squash merge", "Into working tree", "Preview"]],
        ["Merge checked out branch into selected", true, ["Merge (try fast-forward)", "Merge commit", "Squash merge", "Preview"]],
        ["Rebase", true, ["Rebase current branch", "Rebase selected branch"]],
        ["Create worktree here", true],
        ["Delete branch", true, ["Local branch"]],
        ["Reset main to topic", true, ["Hard", "Mixed (unstage changes)", "Soft (keep changes)"]],
      ],
    ],
    [
      "the checked-out branch, pinned and selected, while a command runs",
      { entry: entry("branch", "main"), pinned: ["main"], selectedCommit: T, pending: true },
      [
        ["Pull", false],
        ["Push main", false, ["Push", "Force push (with lease)"]],
        ["Filter", true, ["Hide branch", "Isolate branch", "Isolate with ancestry"]],
        ["Copy branch name", true],
        ["Switch to main", false],
        ["Unpin main", true],
        ["Rename local branch", false],
        ["Change upstream ref", false],
        ["Reset to upstream", false],
        ["Rebase", false, ["Interactive rebase…", "Recompose…"]],
        ["Create worktree here", false],
        ["Delete branch", false, ["Local branch"]],
      ],
    ],
    [
      "a remote entry without remotes, on a detached HEAD",
      { entry: entry("remote", "origin/x"), headBranch: null },
      [
        ["Go to branch head", true],
        ["Pull origin/x", true],
        ["Filter", true, ["Hide branch", "Isolate branch", "Isolate with ancestry"]],
        ["Copy branch name", true],
        ["Merge selected branch into checked out", true, ["Merge (try fast-forward)", "Merge commit", "Squash merge", "Into working tree", "Preview"]],
        ["Rebase", true, ["Rebase current branch"]],
        ["Create worktree here", true],
        ["No remote branch is known", false],
      ],
    ],
  ] as const)("%s", (_, over, expected) => {
    expect(shown(referenceMenuEntries(context(over)))).toEqual(expected);
  });

  it("rebases the history's selected commits onto the branch", () => {
    const rebase = referenceMenuEntries(context({ selectedCommits: ["c2", "c1"] })).find((item) => item.label === "Rebase")!;
    expect(rebase.submenu![0]).toEqual({
      label: "Rebase selected onto topic",
      detail: "2 commits on main",
      enabled: true,
      action: { kind: "rebaseSelection", commits: ["c2", "c1"], target: "topic" },
    });
  });

  it("filters, resets and edits act on the entry", () => {
    const entries = referenceMenuEntries(context({ placement: "graph" }));
    const filter = entries.find((item) => item.label === "Filter")!;
    expect(filter.submenu!.map((item) => item.action)).toEqual([
      { kind: "filterReference", term: "-branch:topic", replace: false },
      { kind: "filterReference", term: "branch:topic", replace: true },
      { kind: "filterReference", term: "~branch:topic", replace: true },
    ]);
    expect(entries.find((item) => item.label === "Rename local branch")!.action).toEqual({ kind: "renameBranch", branch: "topic", target: T, placement: "graph" });
    expect(entries.find((item) => item.label === "Reset main to topic")!.submenu![0].action).toEqual({ kind: "reset", target: T, mode: "hard", label: "topic" });
  });
});

describe("the branch menu's worktree entry", () => {
  const worktreeItem = (over: Partial<ReferenceMenuContext>) =>
    referenceMenuEntries(context(over)).find((item) => item.label === "Create worktree here" || item.label === "Branch already has a worktree");

  it.each([
    ["a local branch starts from itself", {}, { label: "Create worktree here", enabled: true, action: { kind: "createWorktreeForBranch", branch: "topic", remote: null } }],
    ["a remote entry carries its remote", { entry: entry("remote", "origin/feature/x") }, { label: "Create worktree here", action: { kind: "createWorktreeForBranch", branch: "feature/x", remote: "origin" } }],
    ["a branch with a worktree says so", { worktreeBranches: ["main", "topic"] }, { label: "Branch already has a worktree", enabled: false }],
  ] as const)("%s", (_, over, expected) => {
    expect(worktreeItem(over)).toMatchObject(expected);
  });
});

describe("the tag menu", () => {
  it("offers its local entries, acting on the tag's commit", () => {
    const tag = entry("tag", "v1", { target: "o".repeat(40), peeledTarget: T });
    const entries = referenceMenuEntries(context({ entry: tag }));
    expect(shown(entries)).toEqual([
      ["Copy tag name", true],
      ["Rename tag", true],
      ["Filter", true, ["Hide tag", "Isolate tag"]],
      ["Remove local tag", true],
    ]);
    expect(entries[3].action).toEqual({ kind: "deleteTag", tag: "v1", target: T });
    expect(entries[1].action).toEqual({ kind: "renameTag", tag: "v1", target: "o".repeat(40), placement: "sidebar" });
  });
});
