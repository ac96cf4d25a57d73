import { describe, expect, it } from "vitest";
import type { WorktreeListEntry } from "../ipc/generated/commandResults";
import { checkoutBranch, checkoutCommit, confirmUpstreamReset, confirmWorktreeSwitch, planUpstreamReset } from "./checkoutFlows";
import { canSaveRemote, editRemoteForm, newRemoteForm, removeRemote, saveRemote, type RemoteForm } from "./remoteFlows";
import { afterAction, checkoutPlan, commandNames, gitFailure, HEAD, NEW_HEAD, resetPlan, syncHarness, UPSTREAM_TARGET } from "./syncFakes.testSupport";

const worktree = (patch: Partial<WorktreeListEntry> = {}): WorktreeListEntry => ({
  path: "/w/feature",
  name: "feature",
  head: HEAD,
  branch: "feature",
  sourceBranch: null,
  bare: false,
  detached: false,
  prunable: false,
  stale: false,
  ...patch,
});

describe("checking out a branch", () => {
  it("asks before resetting a local branch that is ahead, then passes the plan's targets", async () => {
    const plan = checkoutPlan({ relationship: "localAhead", localAhead: 2, remote: "origin", remoteTarget: UPSTREAM_TARGET });
    const harness = syncHarness({ planBranchCheckout: async () => plan });
    await checkoutBranch(harness.deps, "feature", "origin");
    expect(harness.dialogs.asked.map((asked) => asked.text)).toEqual([
      "Local feature is 2 commits ahead of origin/feature. Checking out the remote requires resetting the local branch and discarding those commits. Reset to origin/feature?\n\nUncommitted changes will be temporarily stashed before switching, then reapplied on the target branch.",
    ]);
    expect(harness.calls[1]).toEqual([
      "executeBranchCheckout",
      { path: "/repos/app", branch: "feature", remote: "origin", mode: "resetToRemote", expectedLocalTarget: HEAD, expectedRemoteTarget: UPSTREAM_TARGET },
    ]);
    expect(harness.host.message).toBe("Checked out feature.");
    expect(harness.host.selected).toEqual([{ kind: "commit", id: NEW_HEAD }]);
  });

  it("checks out a local branch at once and says when changes came back", async () => {
    const harness = syncHarness({
      executeBranchCheckout: async () => ({ contractVersion: 1, repository: afterAction(), stashed: true, output: "" }),
    });
    await checkoutBranch(harness.deps, "feature", null);
    expect(harness.dialogs.asked).toEqual([]);
    expect(harness.host.message).toBe("Checked out feature; local changes were reapplied.");
  });

  it("does nothing when the reset question is declined", async () => {
    const harness = syncHarness({ planBranchCheckout: async () => checkoutPlan({ relationship: "diverged", localAhead: 1, remoteAhead: 1 }) }, { confirm: false });
    await checkoutBranch(harness.deps, "feature", "origin");
    expect(commandNames(harness)).toEqual(["planBranchCheckout"]);
  });

  it("offers the worktree that has the branch, and refuses an unavailable one", async () => {
    const harness = syncHarness({ planBranchCheckout: async () => checkoutPlan({ checkedOutWorktree: worktree() }) });
    await checkoutBranch(harness.deps, "feature", null);
    expect(harness.prompts.getState().worktreeSwitch).toMatchObject({ branch: "feature", reason: "plain", worktree: { path: "/w/feature" } });
    await confirmWorktreeSwitch(harness.deps);
    expect(harness.opened).toEqual(["/w/feature"]);
    expect(harness.prompts.getState().worktreeSwitch).toBeNull();

    const stale = syncHarness({ planBranchCheckout: async () => checkoutPlan({ checkedOutWorktree: worktree({ stale: true }) }) });
    await checkoutBranch(stale.deps, "feature", null);
    expect(stale.host.error).toBe("Branch feature is checked out in unavailable worktree /w/feature. Review it in the worktree menu.");
  });

  it("says when the worktree gave the branch up before the switch", async () => {
    let plans = 0;
    const harness = syncHarness({ planBranchCheckout: async () => checkoutPlan({ checkedOutWorktree: plans++ === 0 ? worktree() : null }) });
    await checkoutBranch(harness.deps, "feature", null);
    await confirmWorktreeSwitch(harness.deps);
    expect(harness.opened).toEqual([]);
    expect(harness.host.message).toBe("Branch feature is no longer checked out in that worktree. Select the branch again to check it out.");
  });

  it("turns a failed checkout into the worktree prompt when another worktree took the branch", async () => {
    let plans = 0;
    const harness = syncHarness({
      planBranchCheckout: async () => checkoutPlan({ checkedOutWorktree: plans++ === 0 ? null : worktree() }),
      executeBranchCheckout: async () => Promise.reject(gitFailure("fatal: 'feature' is already used by worktree")),
    });
    await checkoutBranch(harness.deps, "feature", null);
    expect(harness.host.error).toBeNull();
    expect(harness.prompts.getState().worktreeSwitch?.worktree.path).toBe("/w/feature");
  });
});

describe("resetting a branch to an upstream", () => {
  it("says so when the branch is already there", async () => {
    const harness = syncHarness({ planBranchUpstreamReset: async () => resetPlan({ target: HEAD }) });
    await planUpstreamReset(harness.deps, "main", "origin/main");
    expect(harness.host.message).toBe("main is already at origin/main.");
    expect(harness.prompts.getState().upstreamReset).toBeNull();
  });

  it("asks in the banner, then resets with the whole plan", async () => {
    const plan = resetPlan();
    const harness = syncHarness({
      planBranchUpstreamReset: async () => plan,
      executeBranchUpstreamReset: async () => ({ contractVersion: 1, repository: afterAction(), stashed: true, output: "" }),
    });
    await planUpstreamReset(harness.deps, "main", "origin/main");
    expect(harness.prompts.getState().upstreamReset?.message).toMatch(/^Reset main to origin\/main \(bbbbbbbb\)\? 2 local commits will be removed/);
    await confirmUpstreamReset(harness.deps);
    expect(harness.calls.at(-1)).toEqual(["executeBranchUpstreamReset", { path: "/repos/app", plan }]);
    expect(harness.host.message).toBe("Reset main to origin/main. Local changes were reapplied.");
    expect(harness.host.selected).toEqual([{ kind: "commit", id: NEW_HEAD }]);
  });
});

describe("the remote dialog", () => {
  const form = (patch: Partial<RemoteForm>): RemoteForm => ({ ...newRemoteForm(), fetchUrl: "file:///o.git", ...patch });
  it.each([
    [form({}), false, true],
    [form({}), true, false],
    [form({ name: "  " }), false, false],
    [form({ fetchUrl: " " }), false, false],
    [form({ separatePushUrl: true, pushUrl: "" }), false, false],
    [form({ separatePushUrl: true, pushUrl: "file:///p.git" }), false, true],
  ])("saving %j while pending %s is allowed: %s", (values, pending, allowed) => {
    expect(canSaveRemote(values, pending)).toBe(allowed);
  });

  it("starts a new remote as origin and shows a separate push URL only when it differs", () => {
    expect(newRemoteForm()).toEqual({ currentName: null, name: "origin", fetchUrl: "", separatePushUrl: false, pushUrl: "" });
    expect(editRemoteForm({ name: "up", fetchUrl: "a", pushUrl: "a" }).separatePushUrl).toBe(false);
    expect(editRemoteForm({ name: "up", fetchUrl: "a", pushUrl: "b" })).toMatchObject({ separatePushUrl: true, pushUrl: "b" });
  });

  it("adds with trimmed values and no push URL unless separate", async () => {
    const harness = syncHarness();
    let closed = false;
    await saveRemote(harness.deps, form({ name: " up ", fetchUrl: " file:///o.git ", pushUrl: "ignored" }), () => (closed = true));
    expect(harness.calls).toEqual([["addRemote", { path: "/repos/app", name: "up", fetchUrl: "file:///o.git", pushUrl: null }]]);
    expect(harness.host.message).toBe("Added remote up.");
    expect(closed).toBe(true);
  });

  it("updates under the current name and keeps the dialog open on a refusal", async () => {
    const harness = syncHarness({ updateRemote: async () => Promise.reject(gitFailure("remote `fork` already exists")) });
    let closed = false;
    await saveRemote(harness.deps, form({ currentName: "origin", name: "fork", separatePushUrl: true, pushUrl: "file:///p.git" }), () => (closed = true));
    expect(harness.calls[0]).toEqual(["updateRemote", { path: "/repos/app", currentName: "origin", name: "fork", fetchUrl: "file:///o.git", pushUrl: "file:///p.git" }]);
    expect(harness.host.error).toBe("Remote `fork` already exists.");
    expect(closed).toBe(false);
  });

  it("asks before removing a remote", async () => {
    const harness = syncHarness();
    await removeRemote(harness.deps, "origin");
    expect(harness.dialogs.asked.map((asked) => asked.text)).toEqual([
      "Remove remote origin?\n\nThis removes the remote configuration and its remote-tracking refs from this repository.",
    ]);
    expect(harness.host.message).toBe("Removed remote origin.");
    expect(harness.host.events.filter((event) => event === "log").length).toBe(2);
  });
});

describe("checking out a commit", () => {
  it("asks first and says when the changes were kept as a stash", async () => {
    const harness = syncHarness({
      executeCommitCheckout: async () => ({ contractVersion: 1, repository: afterAction(), stashed: true, output: "" }),
    });
    await checkoutCommit(harness.deps, UPSTREAM_TARGET);
    expect(harness.dialogs.asked.map((asked) => asked.text)).toEqual([
      "Checkout detached HEAD at bbbbbbb?\n\nUncommitted changes will be stashed on the current branch before switching and will not be reapplied automatically.",
    ]);
    expect(harness.calls).toEqual([["executeCommitCheckout", { path: "/repos/app", commit: UPSTREAM_TARGET }]]);
    expect(harness.host.message).toBe("Checked out detached HEAD at bbbbbbb; local changes were saved as a stash.");
  });

  it("runs nothing when the question is declined", async () => {
    const harness = syncHarness({}, { confirm: false });
    await checkoutCommit(harness.deps, UPSTREAM_TARGET);
    expect(harness.calls).toEqual([]);
  });
});
