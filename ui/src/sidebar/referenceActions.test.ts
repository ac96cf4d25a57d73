import { describe, expect, it } from "vitest";
import { FakeHost, PATH, ScriptedDialogs } from "../actions/actionFakes.testSupport";
import { repositorySnapshot } from "../repository/snapshotFixture.testSupport";
import type { RepositorySnapshot } from "../repository/types";
import {
  deleteLocalBranch,
  deleteTag,
  goToReferenceHead,
  openCreateBranch,
  openCreateTag,
  openUpstream,
  resetExistingBranch,
  submitBranchEditor,
  submitTagEditor,
  type ReferenceActionDependencies,
  type ReferenceBackend,
} from "./referenceActions";
import { createReferenceUi, type BranchEditor, type TagEditor } from "./referenceEditors";
import { createReferenceOverlay } from "./referenceOverlay";
import type { BranchDeletionPlan, WorktreeListEntry } from "./referenceRecords";
import { referenceEntry } from "./referenceFixtures.testSupport";

const id = (digit: string) => digit.repeat(40);
const COMMIT = id("c");
const snapshot = (over: Partial<RepositorySnapshot> = {}) => repositorySnapshot(PATH, over);

type Call = [string, unknown];

const plan = (over: Partial<BranchDeletionPlan> = {}): BranchDeletionPlan => ({
  contractVersion: 1,
  branch: "topic",
  target: COMMIT,
  current: false,
  mergedIntoHead: true,
  uniqueCommits: 0,
  worktree: null,
  deletionPath: PATH,
  ignoredWorktreeFiles: [],
  ...over,
});

const worktreeEntry = (path: string, name: string): WorktreeListEntry => ({
  path,
  name,
  head: COMMIT,
  branch: "topic",
  sourceBranch: null,
  bare: false,
  detached: false,
  prunable: false,
  stale: false,
});

function setup(over: Partial<ReferenceBackend> = {}, dialogs = new ScriptedDialogs(), inHistory = true) {
  const calls: Call[] = [];
  // The branch names the overlay showed over a listing of "main" while each backend call ran.
  const shownDuring: string[][] = [];
  const overlay = createReferenceOverlay();
  const ui = createReferenceUi();
  const host = new FakeHost();
  const left: [string, string][] = [];
  const unlisted: string[] = [];
  const heldNow = () => overlay.references(PATH, [entry("main")]).map((item) => item.displayName);
  const record =
    <A, R>(name: string, answer: (args: A) => Promise<R>) =>
    (args: A) => {
      calls.push([name, args]);
      shownDuring.push(heldNow());
      return answer(args);
    };
  const base: ReferenceBackend = {
    createBranch: async () => ({ contractVersion: 1, repository: snapshot(), stashed: false, output: "" }),
    resetExistingBranch: async () => snapshot(),
    renameBranch: async () => snapshot(),
    queryBranchUpstream: async (args) => ({ contractVersion: 1, branch: args.branch, target: args.expectedTarget, upstream: null, suggestedUpstream: "origin/topic", remoteBranches: ["origin/main"] }),
    changeBranchUpstream: async () => snapshot(),
    planBranchDeletion: async () => plan(),
    deleteRemoteBranch: async () => ({ contractVersion: 1, repository: snapshot(), output: "" }),
    deleteBranch: async () => snapshot(),
    deleteBranchAndWorktree: async () => snapshot(),
    resolveTagShorthand: async (args) => ({ contractVersion: 1, input: args.input, resolved: args.input, changed: false }),
    createTag: async () => snapshot(),
    renameTag: async () => snapshot(),
    deleteTag: async () => snapshot(),
  };
  const backend = Object.fromEntries(
    Object.entries({ ...base, ...over }).map(([name, answer]) => [name, record(name, answer as (args: unknown) => Promise<unknown>)]),
  ) as unknown as ReferenceBackend;
  const deps: ReferenceActionDependencies = {
    host,
    backend,
    dialogs,
    ui,
    overlay,
    places: {
      jumpTo: async () => inHistory,
      selectUnlisted: (commit) => unlisted.push(commit),
      localBranches: () => ["main", "feature"],
      leaveRemovedWorktree: (removed, next) => left.push([removed, next.path]),
    },
  };
  return { deps, calls, shownDuring, overlay, ui, host, dialogs, left, unlisted };
}

describe("going to a reference's head", () => {
  it.each([
    {
      name: "a remote branch the history leaves out for the local branch of its name",
      reference: { name: "origin/feature", kind: "remote" },
      message: "origin/feature (ccccccc) is not in the history, which shows the local branch feature in place of its remote copy. Filter by remote:origin/feature to show it.",
    },
    { name: "a remote branch without a local namesake", reference: { name: "origin/elsewhere", kind: "remote" }, message: "origin/elsewhere (ccccccc) is not in the history the current filter shows." },
    { name: "a local branch the filter hides", reference: { name: "feature", kind: "branch" }, message: "feature (ccccccc) is not in the history the current filter shows." },
  ])("$name is selected for its details, and the message says why it has no row", async ({ reference, message }) => {
    const { deps, host, unlisted } = setup({}, new ScriptedDialogs(), false);
    await goToReferenceHead(deps, reference, COMMIT);
    expect(unlisted).toEqual([COMMIT]);
    expect(host.message).toBe(message);
    expect(host.error).toBeNull();
  });

  it("a commit in the history is just selected there", async () => {
    const { deps, host, unlisted } = setup();
    await goToReferenceHead(deps, { name: "origin/feature", kind: "remote" }, COMMIT);
    expect(unlisted).toEqual([]);
    expect(host.message).toBeNull();
  });
});

const createEditor: BranchEditor = { type: "branch", mode: "create", placement: "graph", commitId: COMMIT, branch: "", value: "" };

describe("creating a branch", () => {
  it.each([
    ["stays where it is", snapshot(), "Created branch topic at ccccccc."],
    ["is checked out", snapshot({ head: { kind: "branch", name: "topic", commit: COMMIT } }), "Created and checked out topic at ccccccc."],
  ])("at a commit where HEAD %s", async (_, repository, message) => {
    const { deps, calls, shownDuring, host } = setup({ createBranch: async () => ({ contractVersion: 1, repository, stashed: false, output: "" }) });
    await submitBranchEditor(deps, createEditor, "  topic ");
    expect(calls).toEqual([["createBranch", { path: PATH, branch: "topic", startPoint: COMMIT }]]);
    expect(shownDuring[0]).toEqual(["main", "topic"]);
    expect(host.message).toBe(message);
    expect(host.selected).toEqual([{ kind: "commit", id: COMMIT }]);
  });

  it("does nothing for an empty name", async () => {
    const { deps, calls } = setup();
    await submitBranchEditor(deps, createEditor, "   ");
    expect(calls).toEqual([]);
  });

  it("an existing name offers the reset banner instead of an error, and the banner resets", async () => {
    const { deps, host, ui, overlay, calls } = setup({
      createBranch: async () => {
        throw "Git failed: local branch `topic` already exists";
      },
    });
    await submitBranchEditor(deps, createEditor, "topic");
    expect(host.error).toBeNull();
    expect(ui.getState().banner).toEqual({ kind: "resetBranch", path: PATH, branch: "topic", startPoint: COMMIT });
    expect(overlay.references(PATH, [])).toEqual([]);
    await resetExistingBranch(deps, "topic", COMMIT);
    expect(calls[1]).toEqual(["resetExistingBranch", { path: PATH, branch: "topic", startPoint: COMMIT }]);
    expect(host.message).toBe("Reset topic to ccccccc.");
    expect(ui.getState().banner).toBeNull();
  });

  it("any other refusal takes the badge back and reopens the editor with the typed name", async () => {
    const { deps, host, ui, overlay } = setup({
      createBranch: async () => {
        throw "Git failed: fatal: 'a..b' is not a valid branch name";
      },
    });
    await submitBranchEditor(deps, createEditor, "a..b ");
    expect(host.error).toBe("Git failed: fatal: 'a..b' is not a valid branch name");
    expect(ui.getState().editor).toEqual({ ...createEditor, value: "a..b " });
    expect(overlay.references(PATH, [])).toEqual([]);
  });
});

describe("creating at a commit", () => {
  it("opens the editor on the commit's row", async () => {
    const { deps, ui, dialogs } = setup();
    await openCreateBranch(deps, COMMIT);
    expect(ui.getState().editor).toEqual(createEditor);
    expect(dialogs.asked).toEqual([]);
  });

  it.each([
    ["branch", openCreateBranch, "Create a branch at ccccccc. Branch name:", ["createBranch", { path: PATH, branch: "rescued", startPoint: COMMIT }]],
    ["tag", openCreateTag, "Create a tag at ccccccc. Tag name:", ["createTag", { path: PATH, tag: "rescued", target: COMMIT }]],
  ] as const)("a lost commit without a row asks for the %s's name instead", async (_, open, question, call) => {
    const dialogs = new ScriptedDialogs({ prompt: "rescued" });
    const { deps, ui, calls } = setup({}, dialogs, false);
    await open(deps, COMMIT);
    expect(dialogs.asked).toEqual([{ kind: "prompt", text: question, defaultValue: "" }]);
    expect(ui.getState().editor).toBeNull();
    expect(calls.at(-1)).toEqual(call);
  });
});

describe("renaming and upstreams", () => {
  const rename: BranchEditor = { ...createEditor, mode: "rename", branch: "main", value: "main" };
  const upstream: BranchEditor = { ...createEditor, mode: "upstream", branch: "topic", value: "", currentUpstream: "origin/topic", remoteBranches: ["origin/topic"] };

  it("renames with the commit as the expected target", async () => {
    const { deps, calls, host, shownDuring } = setup();
    await submitBranchEditor(deps, rename, "main-2");
    expect(calls).toEqual([["renameBranch", { path: PATH, branch: "main", newBranch: "main-2", expectedTarget: COMMIT }]]);
    expect(shownDuring[0]).toEqual(["main-2"]);
    expect(host.message).toBe("Renamed local branch main to main-2.");
  });

  it("a refused rename restores the badge and reopens the editor", async () => {
    const { deps, ui, overlay } = setup({
      renameBranch: async () => {
        throw "Git failed: branch `main` changed; review the rename action again";
      },
    });
    await submitBranchEditor(deps, rename, "main-2");
    expect(ui.getState().editor).toEqual({ ...rename, value: "main-2" });
    expect(overlay.references(PATH, [entry("main")]).map((item) => item.displayName)).toEqual(["main"]);
  });

  it.each([
    ["an unchanged name", rename, "main", []],
    ["an unchanged upstream", upstream, " origin/topic ", []],
    ["a new upstream", upstream, "origin/new", [["changeBranchUpstream", { path: PATH, branch: "topic", upstream: "origin/new", expectedTarget: COMMIT }]]],
    ["a blank upstream", upstream, "  ", [["changeBranchUpstream", { path: PATH, branch: "topic", upstream: null, expectedTarget: COMMIT }]]],
  ] as const)("%s", async (_, editor, typed, expected) => {
    const { deps, calls } = setup();
    await submitBranchEditor(deps, editor, typed);
    expect(calls).toEqual(expected);
  });

  it.each([
    ["origin/new", "Set topic upstream to origin/new."],
    ["", "Cleared upstream for topic."],
  ])("upstream %j reports %j", async (typed, message) => {
    const { deps, host } = setup();
    await submitBranchEditor(deps, upstream, typed);
    expect(host.message).toBe(message);
  });

  it("the graph's upstream editor opens with the suggestion and the fetched remote branches", async () => {
    const { deps, ui, calls } = setup();
    await openUpstream(deps, "topic", COMMIT, "graph");
    expect(calls).toEqual([["queryBranchUpstream", { path: PATH, branch: "topic", expectedTarget: COMMIT }]]);
    expect(ui.getState().editor).toEqual({ ...upstream, value: "origin/topic", currentUpstream: null, remoteBranches: ["origin/main"] });
  });

  it("the sidebar asks in a prompt, marking an unpublished suggestion, and sets the answer", async () => {
    const dialogs = new ScriptedDialogs();
    const { deps, calls, host } = setup({}, dialogs);
    await openUpstream(deps, "topic", COMMIT, "sidebar");
    expect(dialogs.asked).toEqual([
      {
        kind: "prompt",
        text: "Set upstream for topic.\nUpstream: [new] origin/topic\nUse remote/branch, or leave blank to clear the upstream:",
        defaultValue: "origin/topic",
      },
    ]);
    expect(calls[1]).toEqual(["changeBranchUpstream", { path: PATH, branch: "topic", upstream: "origin/topic", expectedTarget: COMMIT }]);
    expect(host.message).toBe("Set topic upstream to origin/topic.");
  });
});

describe("tags", () => {
  const createTag: TagEditor = { type: "tag", mode: "create", placement: "graph", commitId: COMMIT, tag: "", expectedTarget: null, value: "" };

  it("a shorthand is resolved first and created only on the next Enter", async () => {
    const resolveTagShorthand: ReferenceBackend["resolveTagShorthand"] = async (args) =>
      args.input === "v~next" ? { contractVersion: 1, input: args.input, resolved: "v1.3.0", changed: true } : { contractVersion: 1, input: args.input, resolved: args.input, changed: false };
    const { deps, calls, ui, host } = setup({ resolveTagShorthand });
    await submitTagEditor(deps, createTag, "v~next");
    expect(calls).toEqual([["resolveTagShorthand", { path: PATH, input: "v~next", target: COMMIT }]]);
    const reopened = ui.getState().editor as TagEditor;
    expect(reopened).toEqual({ ...createTag, value: "v1.3.0", note: "Resolved v~next to v1.3.0. Press Enter to create it." });
    expect(host.message).toBeNull();
    await submitTagEditor(deps, reopened, reopened.value);
    expect(calls.slice(1)).toEqual([
      ["resolveTagShorthand", { path: PATH, input: "v1.3.0", target: COMMIT }],
      ["createTag", { path: PATH, tag: "v1.3.0", target: COMMIT }],
    ]);
    expect(host.message).toBe("Created tag v1.3.0.");
  });

  it("a refused tag is removed again and the editor reopens", async () => {
    const { deps, ui, overlay, host } = setup({
      createTag: async () => {
        throw "Git failed: tag `v1` already exists";
      },
    });
    await submitTagEditor(deps, createTag, "v1");
    expect(host.error).toBe("Git failed: tag `v1` already exists");
    expect(ui.getState().editor).toEqual({ ...createTag, value: "v1" });
    expect(overlay.references(PATH, [])).toEqual([]);
  });

  it("renames with the expected target", async () => {
    const { deps, calls, host } = setup();
    await submitTagEditor(deps, { ...createTag, mode: "rename", tag: "v1", expectedTarget: COMMIT, value: "v1" }, "v1.0");
    expect(calls).toEqual([["renameTag", { path: PATH, tag: "v1", newTag: "v1.0", expectedTarget: COMMIT }]]);
    expect(host.message).toBe("Renamed tag v1 to v1.0.");
  });

  it("deletion asks first and names the commit", async () => {
    const dialogs = new ScriptedDialogs();
    const { deps, calls, host } = setup({}, dialogs);
    await deleteTag(deps, "v1", COMMIT);
    expect(dialogs.asked[0].text).toBe("Delete tag v1 from ccccccc?\n\nThis removes the local tag reference. The commit itself will not be deleted.");
    expect(calls).toEqual([["deleteTag", { path: PATH, tag: "v1" }]]);
    expect(host.message).toBe("Deleted tag v1.");
  });
});

describe("deleting a local branch", () => {
  it.each([
    [
      "a merged branch",
      plan(),
      { title: "Delete local branch", okLabel: "Delete branch", text: "This branch is merged into HEAD. Deleting it will remove the local branch reference at ccccccc.\n\nRemote branches are unaffected." },
      false,
    ],
    [
      "an unmerged branch",
      plan({ mergedIntoHead: false, uniqueCommits: 2 }),
      {
        title: "Force delete local branch",
        okLabel: "Force delete",
        text: "This branch has 2 commits not merged into HEAD. Deleting it will remove the local branch reference at ccccccc.\n\nRemote branches are unaffected.",
      },
      true,
    ],
  ])("%s is confirmed in a dialog and deleted with what the plan saw", async (_, deletion, question, force) => {
    const dialogs = new ScriptedDialogs();
    const { deps, calls, host } = setup({ planBranchDeletion: async () => deletion }, dialogs);
    await deleteLocalBranch(deps, "topic");
    // The branch is named under the heading, and the button is drawn as the one that destroys.
    expect(dialogs.asked).toEqual([{ kind: "confirm", ...question, subject: "topic", destructive: true }]);
    expect(calls.map(([name]) => name)).toEqual(["planBranchDeletion", "planBranchDeletion", "deleteBranch"]);
    expect(calls[2][1]).toEqual({ path: PATH, branch: "topic", expectedTarget: COMMIT, force });
    expect(host.message).toBe("Deleted local branch topic.");
  });

  it.each([
    ["the target moved", plan({ target: id("d") }), "Branch changed; review the branch deletion again."],
    ["it got a commit HEAD lacks", plan({ mergedIntoHead: false, uniqueCommits: 1 }), "Branch changed; review the branch deletion again."],
  ])("refuses when %s between the dialog and the confirmation", async (_, later, error) => {
    const plans = [plan(), later];
    const { deps, calls, host, overlay } = setup({ planBranchDeletion: async () => plans.shift()! });
    await deleteLocalBranch(deps, "topic");
    expect(host.error).toBe(error);
    expect(calls.map(([name]) => name)).toEqual(["planBranchDeletion", "planBranchDeletion"]);
    expect(overlay.references(PATH, [])).toEqual([]);
  });

  it("refuses when the repository changed while the dialog was open", async () => {
    const dialogs = new ScriptedDialogs();
    const { deps, host, calls } = setup({}, dialogs);
    dialogs.confirm = async () => {
      host.active = snapshot({ head: { kind: "branch", name: "main", commit: id("e") } });
      return true;
    };
    await deleteLocalBranch(deps, "topic");
    expect(host.error).toBe("Repository changed; review the branch deletion again.");
    expect(calls.map(([name]) => name)).toEqual(["planBranchDeletion"]);
  });

  it("refuses the checked-out branch without a worktree before asking", async () => {
    const dialogs = new ScriptedDialogs();
    const { deps, host } = setup({ planBranchDeletion: async () => plan({ current: true }) }, dialogs);
    await deleteLocalBranch(deps, "topic");
    expect(host.error).toBe("Cannot delete topic because it is currently checked out.");
    expect(dialogs.asked).toEqual([]);
  });

  it("a failed deletion brings the badge back", async () => {
    const { deps, host, overlay } = setup({
      deleteBranch: async () => {
        throw "Git failed: branch `topic` changed; review the delete action again";
      },
    });
    await deleteLocalBranch(deps, "topic");
    expect(host.error).toBe("Git failed: branch `topic` changed; review the delete action again");
    expect(overlay.references(PATH, [entry("topic")]).map((item) => item.displayName)).toEqual(["topic"]);
  });

  it("a branch with its worktree is confirmed in the banner; its tab closes and the repository moves", async () => {
    const worktree = worktreeEntry("/repos/app-topic", "app-topic");
    const deletion = plan({ worktree, mergedIntoHead: false, uniqueCommits: 1, ignoredWorktreeFiles: [".env"] });
    const main = repositorySnapshot("/repos/app");
    const { deps, ui, calls, left, host } = setup({ planBranchDeletion: async () => deletion, deleteBranchAndWorktree: async () => main });
    const done = deleteLocalBranch(deps, "topic");
    await new Promise((resolve) => setTimeout(resolve, 0));
    const banner = ui.getState().banner;
    expect(banner?.kind === "deleteWorktree" && banner.text).toBe(
      "Delete branch topic and its worktree app-topic? The folder /repos/app-topic will be deleted. This branch has 1 commit not merged into HEAD. Ignored files in it will be deleted too: .env.\nDirty or locked worktrees will not be removed.",
    );
    if (banner?.kind === "deleteWorktree") banner.answer(true);
    await done;
    expect(ui.getState().banner).toBeNull();
    expect(calls[2]).toEqual([
      "deleteBranchAndWorktree",
      { path: PATH, branch: "topic", expectedTarget: COMMIT, expectedWorktree: "/repos/app-topic", force: true },
    ]);
    expect(left).toEqual([["/repos/app-topic", "/repos/app"]]);
    expect(host.message).toBe("Deleted local branch topic and worktree /repos/app-topic.");
  });

  it.each([
    [
      "one remote",
      ["origin"],
      plan(),
      { title: "Delete local branch", okLabel: "Delete all", tail: "This will also delete origin/topic." },
      "Deleted local branch topic and 1 remote copy.",
    ],
    [
      "two remotes, not merged",
      ["origin", "fork"],
      plan({ mergedIntoHead: false, uniqueCommits: 2 }),
      { title: "Force delete local branch", okLabel: "Force delete all", tail: "This will also delete remote copies on origin, fork." },
      "Deleted local branch topic and 2 remote copies.",
    ],
  ])("with its copies on %s: the remotes go first, then the local branch", async (_, remotes, deletion, dialog, message) => {
    const { deps, calls, dialogs, host } = setup({ planBranchDeletion: async () => deletion });
    await deleteLocalBranch(deps, "topic", remotes);
    expect(dialogs.asked[0]).toMatchObject({ title: dialog.title, okLabel: dialog.okLabel });
    expect(dialogs.asked[0].text.endsWith(`\n\n${dialog.tail}`)).toBe(true);
    expect(calls.map(([name, args]) => (name === "deleteRemoteBranch" ? `${name} ${(args as { remote: string }).remote}` : name))).toEqual([
      "planBranchDeletion",
      "planBranchDeletion",
      ...remotes.map((remote) => `deleteRemoteBranch ${remote}`),
      "deleteBranch",
    ]);
    expect(host.message).toBe(message);
  });

  it("with a worktree, the remotes go after it, and their failure says the local side is gone", async () => {
    const worktree = worktreeEntry("/repos/app-topic", "app-topic");
    const { deps, ui, calls, host } = setup({
      planBranchDeletion: async () => plan({ worktree }),
      deleteRemoteBranch: async () => Promise.reject(new Error("Git failed: remote: permission denied")),
    });
    const done = deleteLocalBranch(deps, "topic", ["origin"]);
    await new Promise((resolve) => setTimeout(resolve, 0));
    const banner = ui.getState().banner;
    expect(banner?.kind === "deleteWorktree" && banner.text).toBe(
      "Delete branch topic and its worktree app-topic? The folder /repos/app-topic will be deleted. Remote copies on origin will also be deleted.\nDirty or locked worktrees will not be removed.",
    );
    if (banner?.kind === "deleteWorktree") banner.answer(true);
    await done;
    expect(calls.map(([name]) => name)).toEqual(["planBranchDeletion", "planBranchDeletion", "deleteBranchAndWorktree", "deleteRemoteBranch"]);
    expect(host.error).toBe("Deleted the local branch and worktree, but remote deletion failed: Git failed: remote: permission denied");
  });

  it("cancelling the banner deletes nothing", async () => {
    const worktree = worktreeEntry("/w", "w");
    const { deps, ui, calls, host } = setup({ planBranchDeletion: async () => plan({ worktree }) });
    const done = deleteLocalBranch(deps, "topic");
    await new Promise((resolve) => setTimeout(resolve, 0));
    ui.dismissBanner();
    await done;
    expect(calls.map(([name]) => name)).toEqual(["planBranchDeletion"]);
    expect(host.error).toBeNull();
    expect(host.message).toBeNull();
  });
});

function entry(name: string) {
  return referenceEntry("branch", name, { target: COMMIT });
}
