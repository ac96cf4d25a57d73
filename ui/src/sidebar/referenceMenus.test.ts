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
        ["Filter", true, ["Hide branch", "Isolate branch", "Isolate with ancestry"]],
        ["Copy branch name", true],
        ["Switch to topic", true],
        ["Pin topic", true],
        ["Pull", false],
        ["Push topic", true, ["Push", "Force push (with lease)"]],
        ["Rename local branch", true],
        ["Change upstream ref", true],
        ["Create worktree here", true],
        ["Merge selected branch into checked out", true, ["Merge (try fast-forward)", "Merge commit", "Rebase and merge", "Squash merge", "Into working tree", "Preview"]],
        ["Merge checked out branch into selected", true, ["Merge (try fast-forward)", "Merge commit", "Squash merge", "Preview"]],
        ["Rebase", true, ["Rebase current branch", "Rebase selected branch"]],
        ["Reset to upstream", false],
        ["Delete branch", true, ["Local branch"]],
        ["Reset main to topic", true, ["Hard", "Mixed (unstage changes)", "Soft (keep changes)"]],
      ],
    ],
    [
      "the checked-out branch, pinned and selected, while a command runs",
      { entry: entry("branch", "main"), pinned: ["main"], selectedCommit: T, pending: true },
      [
        ["Filter", true, ["Hide branch", "Isolate branch", "Isolate with ancestry"]],
        ["Copy branch name", true],
        ["Switch to main", false],
        ["Unpin main", true],
        ["Pull", false],
        ["Push main", false, ["Push", "Force push (with lease)"]],
        ["Rename local branch", false],
        ["Change upstream ref", false],
        ["Create worktree here", false],
        ["Rebase", false, ["Interactive rebase…", "Recompose…"]],
        ["Reset to upstream", false],
        ["Delete branch", false, ["Local branch"]],
      ],
    ],
    [
      "a remote entry without remotes, on a detached HEAD",
      { entry: entry("remote", "origin/x"), headBranch: null },
      [
        ["Go to branch head", true],
        ["Filter", true, ["Hide branch", "Isolate branch", "Isolate with ancestry"]],
        ["Copy branch name", true],
        ["Pull origin/x", true],
        ["Create worktree here", true],
        ["Merge selected branch into checked out", true, ["Merge (try fast-forward)", "Merge commit", "Squash merge", "Into working tree", "Preview"]],
        ["Rebase", true, ["Rebase current branch"]],
        ["No remote branch is known", false],
      ],
    ],
  ] as const)("%s", (_, over, expected) => {
    expect(shown(referenceMenuEntries(context(over)))).toEqual(expected);
  });

  it("sets its groups apart and ends with what deletes or resets, in red where it can run", () => {
    const entries = referenceMenuEntries(context({}));
    expect(entries.filter((item) => item.separatorBefore).map((item) => item.label)).toEqual([
      "Pull",
      "Rename local branch",
      "Merge selected branch into checked out",
      "Reset to upstream",
    ]);
    expect(entries.filter((item) => item.destructive).map((item) => item.label)).toEqual(["Delete branch", "Reset main to topic"]);
    expect(entries.find((item) => item.label === "Merge selected branch into checked out")?.detail).toBe("topic into main");
    expect(entries.find((item) => item.label === "Merge checked out branch into selected")?.detail).toBe("main into topic");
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
      ["Filter", true, ["Hide tag", "Isolate tag"]],
      ["Push tag…", true],
      ["Rename tag", true],
      ["Remove local tag", true],
    ]);
    const action = (label: string) => entries.find((item) => item.label === label)!.action;
    expect(action("Remove local tag")).toEqual({ kind: "deleteTag", tag: "v1", target: T });
    expect(action("Rename tag")).toEqual({ kind: "renameTag", tag: "v1", target: "o".repeat(40), placement: "sidebar" });
    expect(action("Push tag…")).toEqual({ kind: "sync", run: { kind: "pushTag", tag: "v1" } });
  });

  it.each([
    [
      "a local tag beside another on its commit, in a repository with remotes",
      { entry: entry("tag", "v1", { peeledTarget: T, remoteNames: ["origin"] }), remotes: ["origin", "fork"], tagsOnCommit: 2 },
      ["Copy tag name", "Filter", "Push tag…", "Push tags on commit…", "Rename tag", "Remove local tag", "Remove remote tag…", "Remove tag everywhere"],
    ],
    [
      "the only local tag on its commit",
      { entry: entry("tag", "v1"), remotes: ["origin"], tagsOnCommit: 1 },
      ["Copy tag name", "Filter", "Push tag…", "Rename tag", "Remove local tag", "Remove remote tag…", "Remove tag everywhere"],
    ],
    [
      "a tag only on a remote",
      { entry: entry("tag", "v9", { local: false, remoteNames: ["origin"] }), remotes: ["origin"], tagsOnCommit: 3 },
      ["Filter", "Remote tag", "Remove remote tag…", "Remove tag everywhere"],
    ],
  ] as const)("%s", (_, over, labels) => {
    expect(referenceMenuEntries(context(over)).map((item) => item.label)).toEqual(labels);
  });

  it("hands the tag's commit and its remotes to the remote actions", () => {
    const tag = entry("tag", "v1", { target: "o".repeat(40), peeledTarget: T, remoteNames: ["origin", "fork"] });
    const entries = referenceMenuEntries(context({ entry: tag, remotes: ["origin", "fork"], tagsOnCommit: 2 }));
    const action = (label: string) => entries.find((item) => item.label === label)!.action;
    expect(action("Push tags on commit…")).toEqual({ kind: "sync", run: { kind: "pushTagsOnCommit", commit: T } });
    expect(action("Remove remote tag…")).toEqual({ kind: "sync", run: { kind: "deleteRemoteTag", tag: "v1", remotes: ["origin", "fork"] } });
    expect(action("Remove tag everywhere")).toEqual({
      kind: "sync",
      run: { kind: "removeTagEverywhere", tag: "v1", localCommit: T, remotes: ["origin", "fork"] },
    });
    const remoteOnly = referenceMenuEntries(context({ entry: entry("tag", "v9", { local: false, remoteNames: ["origin"] }) }));
    expect(remoteOnly.find((item) => item.label === "Remote tag")).toMatchObject({ label: "Remote tag", enabled: false, title: "Remote tags cannot be renamed locally" });
    expect(remoteOnly.find((item) => item.label === "Remove tag everywhere")!.action).toMatchObject({ run: { localCommit: null } });
  });
});

describe("the branch menu's delete submenu", () => {
  const deletion = (over: Partial<ReferenceMenuContext>) => {
    const item = referenceMenuEntries(context(over)).find((entry) => entry.label === "Delete branch");
    return item?.submenu?.map((sub) => [sub.label, sub.action]) ?? null;
  };
  const sync = (run: object) => ({ kind: "sync", run });

  it.each([
    ["a local branch without remotes", { entry: entry("branch", "topic") }, [["Local branch", { kind: "deleteLocalBranch", branch: "topic", remotes: [] }]]],
    [
      "a local branch on one remote",
      { entry: entry("branch", "topic", { remoteNames: ["origin"] }) },
      [
        ["Local branch", { kind: "deleteLocalBranch", branch: "topic", remotes: [] }],
        ["Remote branch on origin", sync({ kind: "deleteRemoteBranches", branch: "topic", remotes: ["origin"] })],
        ["All", { kind: "deleteLocalBranch", branch: "topic", remotes: ["origin"] }],
      ],
    ],
    [
      "a local branch on two remotes",
      { entry: entry("branch", "topic", { remoteNames: ["origin", "fork"] }) },
      [
        ["Local branch", { kind: "deleteLocalBranch", branch: "topic", remotes: [] }],
        ["Remote branch on origin", sync({ kind: "deleteRemoteBranches", branch: "topic", remotes: ["origin"] })],
        ["Remote branch on fork", sync({ kind: "deleteRemoteBranches", branch: "topic", remotes: ["fork"] })],
        ["All remote branches", sync({ kind: "deleteRemoteBranches", branch: "topic", remotes: ["origin", "fork"] })],
        ["Local and all remotes", { kind: "deleteLocalBranch", branch: "topic", remotes: ["origin", "fork"] }],
      ],
    ],
    [
      "a remote-only entry",
      { entry: entry("remote", "origin/feature/x", { remoteNames: ["origin"] }) },
      [["Remote branch on origin", sync({ kind: "deleteRemoteBranches", branch: "feature/x", remotes: ["origin"] })]],
    ],
    ["a remote entry without remotes", { entry: entry("remote", "origin/x") }, null],
  ] as const)("%s", (_, over, expected) => {
    expect(deletion(over)).toEqual(expected);
  });
});

describe("the branch menu's pull request entry", () => {
  const createItem = (over: Partial<ReferenceMenuContext>) => referenceMenuEntries(context(over)).find((item) => item.label === "Create pull request…");

  it.each([
    ["a local branch of a GitHub repository", { githubRepository: "o/r" }, { kind: "createPullRequest", branch: "topic" }],
    ["a remote entry opens it for its branch", { githubRepository: "o/r", entry: entry("remote", "origin/feature/x") }, { kind: "createPullRequest", branch: "feature/x" }],
    ["no GitHub repository", { githubRepository: null }, undefined],
  ] as const)("%s", (_, over, action) => {
    expect(createItem(over)?.action).toEqual(action);
  });

  it("sits after the branch name's copy", () => {
    const labels = referenceMenuEntries(context({ githubRepository: "o/r" })).map((item) => item.label);
    expect(labels.indexOf("Create pull request…")).toBe(labels.indexOf("Copy branch name") + 1);
  });
});
