import { describe, expect, it } from "vitest";
import {
  confirmForcePush,
  forcePushFromRejection,
  pullAndRebase,
  pullCurrentBranch,
  pullLocalBranch,
  pushCurrentBranch,
  pushOtherBranch,
  syncCurrentBranch,
} from "./pullPushFlows";
import {
  afterAction,
  commandNames,
  gitFailure,
  HEAD,
  NEW_HEAD,
  onMain,
  pullPlan,
  pushPlan,
  syncHarness,
  UPSTREAM_TARGET,
  checkoutPlan,
} from "./syncFakes.testSupport";

const REJECTED = "! [rejected]        main -> main (fetch first)\nerror: failed to push some refs to 'file:///o.git'";

describe("pulling the checked-out branch", () => {
  const cases: [string, ReturnType<typeof pullPlan>, { notice?: string; prompt?: string; message?: string; pulled: boolean }][] = [
    ["up to date", pullPlan({ remoteAhead: 0 }), { notice: "main is already up to date with origin/main.", pulled: false }],
    ["only local commits", pullPlan({ remoteAhead: 0, localAhead: 2 }), { notice: "main has 2 local commits not in origin/main; there is nothing to pull.", pulled: false }],
    [
      "diverged with a dirty tree",
      pullPlan({ localAhead: 1, remoteAhead: 1, dirtyPaths: ["a.txt"] }),
      {
        prompt: "main and origin/main both have new commits. Rebase your local commits onto the remote changes? Uncommitted changes will be temporarily stashed and reapplied.",
        pulled: false,
      },
    ],
    ["behind", pullPlan(), { message: "Fast-forwarded main to origin/main.", pulled: true }],
    ["behind with a dirty tree", pullPlan({ dirtyPaths: ["a.txt"] }), { message: "Fast-forwarded main to origin/main; local changes were reapplied.", pulled: true }],
  ];
  it.each(cases)("%s", async (_name, plan, outcome) => {
    const harness = syncHarness({ planPull: async () => plan });
    await pullCurrentBranch(harness.deps);
    expect(harness.dialogs.asked.map((asked) => asked.text)).toEqual(outcome.notice ? [outcome.notice] : []);
    expect(harness.prompts.getState().pushRejected?.message ?? null).toBe(outcome.prompt ?? null);
    expect(harness.host.message).toBe(outcome.message ?? null);
    expect(harness.host.error).toBeNull();
    expect(commandNames(harness)).toEqual(["fetchAllRemotes", "planPull", ...(outcome.pulled ? ["executePull"] : [])]);
    expect(harness.busy).toEqual([{ branch: "main", operation: "pull" }, null]);
  });

  it("passes back what the plan saw and selects the new head", async () => {
    const harness = syncHarness({ planPull: async () => pullPlan({ upstreamTarget: null }) });
    await pullCurrentBranch(harness.deps);
    expect(harness.calls[0]).toEqual(["fetchAllRemotes", { path: "/repos/app", automatic: false, prune: true, tags: "normal" }]);
    expect(harness.calls[2]).toEqual(["executePull", { path: "/repos/app", expectedHead: HEAD, expectedUpstream: "origin/main", expectedUpstreamTarget: null }]);
    expect(harness.host.selected).toEqual([{ kind: "commit", id: NEW_HEAD }]);
  });

  // The fetch before the plan moves a branch that was level with its upstream along; the plan
  // then sees nothing to pull, though the pull has happened.
  it.each([
    ["the checked-out branch", "Fetching origin\nFast-forwarded local branches: topic, main\n", { message: "Fast-forwarded main to origin/main." }],
    ["another branch only", "Fast-forwarded local branches: topic, main-2\n", { notice: "main is already up to date with origin/main." }],
    ["nothing", "Fetching origin\n", { notice: "main is already up to date with origin/main." }],
  ])("a fetch that fast-forwarded %s", async (_name, output, outcome: { message?: string; notice?: string }) => {
    const harness = syncHarness({
      fetchAllRemotes: async () => ({ contractVersion: 1, repository: afterAction(), output }),
      planPull: async () => pullPlan({ remoteAhead: 0, head: NEW_HEAD, upstreamTarget: NEW_HEAD }),
    });
    await pullCurrentBranch(harness.deps);
    expect(harness.host.message).toBe(outcome.message ?? null);
    expect(harness.dialogs.asked.map((asked) => asked.text)).toEqual(outcome.notice ? [outcome.notice] : []);
    expect(harness.host.selected).toEqual(outcome.message ? [{ kind: "commit", id: NEW_HEAD }] : []);
    expect(commandNames(harness)).toEqual(["fetchAllRemotes", "planPull"]);
  });

  it("stops quietly when automatic and the tree is dirty", async () => {
    const harness = syncHarness({ planPull: async () => pullPlan({ dirtyPaths: ["x"] }) });
    await pullCurrentBranch(harness.deps, { automatic: true });
    expect(commandNames(harness)).toEqual(["fetchAllRemotes", "planPull"]);
    expect(harness.dialogs.asked).toEqual([]);
    expect(harness.host.events).toContain("changed");
  });

  it("says a cancelled pull as a message, not an error", async () => {
    const harness = syncHarness({ executePull: async () => Promise.reject(gitFailure("Git operation cancelled.", "cancelled")) });
    await pullCurrentBranch(harness.deps);
    expect(harness.host.message).toBe("Git operation cancelled.");
    expect(harness.host.error).toBeNull();
    expect(harness.busy.at(-1)).toBeNull();
  });
});

describe("pushing the checked-out branch", () => {
  const cases: [string, ReturnType<typeof pushPlan>, boolean, { asked?: string[]; prompt?: string; message?: string; commands: string[] }][] = [
    [
      "remote ahead without a lease",
      pushPlan({ remoteAhead: 2, forceWithLeaseAvailable: false }),
      false,
      { asked: ["origin/main has 2 commits that are not local. Fetch first, then review the push again."], commands: ["planPush"] },
    ],
    ["nothing to push", pushPlan({ localAhead: 0 }), false, { asked: ["main has no commits to push."], commands: ["planPush"] }],
    [
      "only behind",
      pushPlan({ localAhead: 0, remoteAhead: 1, forceWithLeaseAvailable: true }),
      false,
      { prompt: "origin/main has 1 commit not in main. Pull the remote updates, rebase local commits, and push?", commands: ["planPush"] },
    ],
    [
      "nothing to push but recent tags",
      pushPlan({ localAhead: 0 }),
      true,
      { asked: ["Push recent tags missing on origin?"], message: "No recent tags to push to origin.", commands: ["planPush", "pushScopedTags"] },
    ],
    [
      "diverged",
      pushPlan({ localAhead: 1, remoteAhead: 1, forceWithLeaseAvailable: true }),
      false,
      { prompt: "origin/main has 1 commit not in main. Pull the remote updates, rebase local commits, and push?", commands: ["planPush"] },
    ],
    [
      "a new branch",
      pushPlan({ willSetUpstream: true, upstream: null, upstreamTarget: null }),
      false,
      {
        asked: ["Publish main to origin/main and set upstream?\n\nThis will run git push -u origin HEAD:main."],
        message: "Published main to origin/main.",
        commands: ["planPush", "executePush"],
      },
    ],
    [
      "ahead",
      pushPlan({ localAhead: 2 }),
      false,
      { asked: ["Push 2 commits from main to origin/main?\n\nThis will run git push origin HEAD:main."], message: "Pushed main to origin/main.", commands: ["planPush", "executePush"] },
    ],
  ];
  it.each(cases)("%s", async (_name, plan, includeRecentTags, outcome) => {
    const harness = syncHarness({ planPush: async () => plan });
    await pushCurrentBranch(harness.deps, { includeRecentTags });
    expect(harness.dialogs.asked.map((asked) => asked.text)).toEqual(outcome.asked ?? []);
    expect(harness.prompts.getState().pushRejected?.message ?? null).toBe(outcome.prompt ?? null);
    expect(harness.host.message).toBe(outcome.message ?? null);
    expect(harness.host.error).toBeNull();
    expect(commandNames(harness)).toEqual(outcome.commands);
  });

  it("publishes with mode normal and the plan's nulls", async () => {
    const harness = syncHarness({ planPush: async () => pushPlan({ willSetUpstream: true, upstream: null, upstreamTarget: null }) });
    await pushCurrentBranch(harness.deps, { includeRecentTags: false });
    expect(harness.calls[1]).toEqual([
      "executePush",
      { path: "/repos/app", expectedHead: HEAD, expectedUpstream: null, expectedUpstreamTarget: null, mode: "normal" },
    ]);
  });

  it("turns a push rejected because the remote moved into the update-and-push prompt after a fetch", async () => {
    let plans = 0;
    const harness = syncHarness({
      planPush: async () => (plans++ === 0 ? pushPlan() : pushPlan({ remoteAhead: 1, forceWithLeaseAvailable: true })),
      executePush: async () => Promise.reject(gitFailure(REJECTED, "nonFastForward")),
    });
    await pushCurrentBranch(harness.deps, { includeRecentTags: false });
    expect(commandNames(harness)).toEqual(["planPush", "executePush", "fetchAllRemotes", "planPush"]);
    expect(harness.calls[2][1]).toEqual({ path: "/repos/app", automatic: false, prune: true, tags: "normal" });
    expect(harness.prompts.getState().pushRejected).toMatchObject({
      source: "push",
      canRebase: true,
      message: "origin/main has 1 commit not in main. Pull the remote updates, rebase local commits, and push?",
    });
    expect(harness.host.error).toBeNull();
  });

  it("keeps the rejection prompt and says the fetch failed when it cannot refresh", async () => {
    const harness = syncHarness({
      executePush: async () => Promise.reject(gitFailure(REJECTED, "nonFastForward")),
      fetchAllRemotes: async () => Promise.reject(gitFailure("fatal: unable to access")),
    });
    await pushCurrentBranch(harness.deps, { includeRecentTags: false });
    expect(harness.prompts.getState().pushRejected?.message).toBe(
      "Push rejected: origin/main contains commits that are not in main. Choose how to continue.",
    );
    expect(harness.host.error).toBe("Push rejected: origin/main moved. Fetch could not refresh the remote refs; fetch successfully before choosing force push.");
  });

  it("shows any other push failure unchanged, and a refusal as what to do", async () => {
    const failed = syncHarness({ executePush: async () => Promise.reject(gitFailure("remote: hook declined")) });
    await pushCurrentBranch(failed.deps, { includeRecentTags: false });
    expect(failed.host.error).toBe("Git stopped with an error.");
    expect(failed.host.errorExtras?.details).toBe("remote: hook declined");
    expect(failed.prompts.getState().pushRejected).toBeNull();
    const refused = syncHarness({ executePush: async () => Promise.reject(gitFailure("branch state changed; review the push action again", "refused")) });
    await pushCurrentBranch(refused.deps, { includeRecentTags: false });
    expect(refused.host.error).toBeNull();
    expect(refused.host.message).toBe("Branch state changed; review the push action again.");
    expect(refused.prompts.getState().pushRejected).toBeNull();
  });
});

describe("the push-rejected and force-push prompts", () => {
  const rejected = async (planAfter: ReturnType<typeof pushPlan>) => {
    let plans = 0;
    let pushes = 0;
    const harness = syncHarness({
      planPush: async () => (plans++ === 0 ? pushPlan() : planAfter),
      // Only the first push is rejected; a forced one goes through.
      executePush: async () => (pushes++ === 0 ? Promise.reject(gitFailure(REJECTED, "nonFastForward")) : { contractVersion: 1, repository: afterAction(), output: "" }),
    });
    await pushCurrentBranch(harness.deps, { includeRecentTags: false });
    harness.calls.length = 0;
    return harness;
  };
  const behind = pushPlan({ remoteAhead: 1, forceWithLeaseAvailable: true });

  it("force pushes with lease after the destructive prompt, against the plan it showed", async () => {
    const harness = await rejected(behind);
    harness.deps.backend.planPush = async () => behind;
    await forcePushFromRejection(harness.deps);
    expect(harness.prompts.getState().pushRejected).toBeNull();
    expect(harness.prompts.getState().forcePush?.message).toBe(
      "Destructive operation: origin/main has 1 commit not in main. Force push with lease and rewrite the remote branch?",
    );
    await confirmForcePush(harness.deps);
    expect(harness.calls.at(-1)).toEqual([
      "executePush",
      { path: "/repos/app", expectedHead: HEAD, expectedUpstream: "origin/main", expectedUpstreamTarget: UPSTREAM_TARGET, mode: "forceWithLease" },
    ]);
    expect(harness.host.message).toBe("Force pushed main to origin/main with lease.");
  });

  it.each([
    ["another branch", pushPlan({ branch: "other", remoteAhead: 1, forceWithLeaseAvailable: true }), "Current branch changed; review the update again."],
    ["a new remote target", pushPlan({ upstreamTarget: "d".repeat(40), remoteAhead: 1, forceWithLeaseAvailable: true }), "The branch or remote target changed. Review the force push again."],
  ])("refuses the force push when the plan shows %s", async (_name, changed, error) => {
    const harness = await rejected(behind);
    harness.deps.backend.planPush = async () => behind;
    await forcePushFromRejection(harness.deps);
    harness.deps.backend.planPush = async () => changed;
    await confirmForcePush(harness.deps);
    expect(harness.host.error).toBe(error);
    expect(commandNames(harness)).not.toContain("executePush");
  });

  it("does not open the force-push prompt once the remote is no longer ahead", async () => {
    const harness = await rejected(behind);
    harness.deps.backend.planPush = async () => pushPlan();
    await forcePushFromRejection(harness.deps);
    expect(harness.host.error).toBe("The remote branch changed; fetch and review the push again before forcing it.");
    expect(harness.prompts.getState().forcePush).toBeNull();
  });

  it("pulls and rebases onto the upstream", async () => {
    const harness = await rejected(behind);
    await pullAndRebase(harness.deps);
    expect(commandNames(harness)).toEqual(["fetchAllRemotes", "planPull", "planRebase", "executeRebase"]);
    expect(harness.calls[2][1]).toEqual({ path: "/repos/app", target: "origin/main" });
    expect(harness.calls[3][1]).toEqual({ path: "/repos/app", target: "origin/main", expectedHead: HEAD, expectedTarget: UPSTREAM_TARGET });
    expect(harness.host.message).toBe("Updated main onto origin/main.");
    expect(harness.host.selected).toEqual([{ kind: "commit", id: NEW_HEAD }]);
  });

  it.each([
    ["the upstream changed", { planPull: async () => pullPlan({ upstream: "fork/main" }) }, "The upstream changed; review the pull again before rebasing."],
    ["the branch changed", { planPull: async () => pullPlan({ branch: "other" }) }, "Current branch changed; review the update again."],
    [
      "the rebase stopped",
      { executeRebase: async () => ({ repository: onMain({ repositoryState: "rebase" }) }) },
      "Update stopped because main has conflicts with origin/main. Resolve the rebase before continuing.",
    ],
  ])("reports when %s", async (_name, patch, error) => {
    const harness = await rejected(behind);
    Object.assign(harness.deps.backend, patch);
    await pullAndRebase(harness.deps);
    expect(harness.host.error).toBe(error);
    expect(harness.host.message).toBeNull();
  });

  it("says already up to date when nothing came in", async () => {
    const harness = await rejected(behind);
    harness.deps.backend.planPull = async () => pullPlan({ remoteAhead: 0 });
    await pullAndRebase(harness.deps);
    expect(harness.host.message).toBe("main is already up to date.");
    expect(commandNames(harness)).not.toContain("planRebase");
  });
});

describe("pushing and pulling another branch", () => {
  it("pushes to every remote in turn and names them all", async () => {
    const harness = syncHarness();
    await pushOtherBranch(harness.deps, "dev", ["origin", "fork"], true);
    expect(harness.calls).toEqual([
      ["pushBranch", { path: "/repos/app", branch: "dev", remote: "origin" }],
      ["pushBranch", { path: "/repos/app", branch: "dev", remote: "fork" }],
    ]);
    expect(harness.host.message).toBe("Pushed dev to all remotes.");
  });

  it("refuses without remotes", async () => {
    const harness = syncHarness();
    await pushOtherBranch(harness.deps, "dev", [], false);
    expect(harness.host.error).toBe("Add a remote before pushing a branch.");
  });

  it("offers the rebase only for the checked-out branch tracking that remote branch", async () => {
    const harness = syncHarness({ pushBranch: async () => Promise.reject(gitFailure(REJECTED, "nonFastForward")) });
    await pushOtherBranch(harness.deps, "main", ["origin"], false);
    expect(harness.prompts.getState().pushRejected).toMatchObject({
      branchReference: true,
      canRebase: true,
      message: "Push rejected: origin/main has remote commits that are not in main. Choose how to continue.",
    });
    const other = syncHarness({ pushBranch: async () => Promise.reject(gitFailure(REJECTED, "nonFastForward")) });
    await pushOtherBranch(other.deps, "dev", ["origin"], false);
    expect(other.prompts.getState().pushRejected?.canRebase).toBe(false);
  });

  it("opens the worktree prompt when a branch checked out elsewhere has diverged", async () => {
    const worktree = { path: "/w/dev", name: "dev", head: HEAD, branch: "dev", sourceBranch: null, bare: false, detached: false, prunable: false, stale: false };
    const harness = syncHarness({
      pullLocalBranch: async () => Promise.reject(gitFailure("local branch `dev` has diverged from `origin/dev` and cannot be fast-forwarded", "nonFastForward")),
      planBranchCheckout: async () => checkoutPlan({ branch: "dev", checkedOutWorktree: worktree }),
    });
    await pullLocalBranch(harness.deps, "dev", "origin/dev");
    expect(harness.dialogs.asked[0].text).toBe(
      "Pull dev from origin/dev without switching branches?\n\nThis will fetch the upstream and fast-forward the selected local branch. If it is checked out in a worktree, that worktree will be updated, with local changes stashed and reapplied.",
    );
    expect(harness.prompts.getState().worktreeSwitch).toMatchObject({ branch: "dev", reason: "pull-diverged", worktree: { path: "/w/dev" } });
    expect(harness.host.error).toBeNull();
  });
});

describe("syncing the checked-out branch", () => {
  const cases: [string, ReturnType<typeof pullPlan> | null, ReturnType<typeof pushPlan>, { asked?: string[]; message?: string; prompt?: boolean; last: string }][] = [
    [
      "a fast-forward",
      pullPlan(),
      pushPlan({ localAhead: 0, remoteAhead: 2 }),
      { asked: ["main can fast-forward to origin/main.\n\nThis will run git pull --ff-only --no-rebase origin main."], message: "Fast-forwarded main to origin/main.", last: "executePull" },
    ],
    [
      "diverged without a lease",
      pullPlan({ localAhead: 1 }),
      pushPlan({ remoteAhead: 2 }),
      { asked: ["origin/main has 2 commits that are not local. Fetch first, then review pull again."], last: "planPush" },
    ],
    ["diverged with a lease", pullPlan({ localAhead: 1 }), pushPlan({ remoteAhead: 2, forceWithLeaseAvailable: true }), { prompt: true, last: "planPush" }],
    [
      "a branch without upstream",
      null,
      pushPlan({ willSetUpstream: true, upstream: null, upstreamTarget: null }),
      { asked: ["Publish main to origin/main and set upstream?\n\nThis will run git push -u origin HEAD:main."], message: "Published main to origin/main.", last: "executePush" },
    ],
    ["even", pullPlan({ remoteAhead: 0 }), pushPlan({ localAhead: 0 }), { message: "main is already up to date.", last: "planPush" }],
  ];
  it.each(cases)("%s", async (_name, pull, push, outcome) => {
    const harness = syncHarness({
      planPull: async () => (pull ? pull : Promise.reject(gitFailure("the current branch has no remote upstream configured"))),
      planPush: async () => push,
    });
    await syncCurrentBranch(harness.deps);
    expect(harness.dialogs.asked.map((asked) => asked.text)).toEqual(outcome.asked ?? []);
    expect(harness.host.message).toBe(outcome.message ?? null);
    expect(harness.prompts.getState().pushRejected !== null).toBe(outcome.prompt ?? false);
    expect(harness.host.error).toBeNull();
    expect(commandNames(harness).slice(0, 3)).toEqual(["fetchAllRemotes", "planPull", "planPush"]);
    expect(commandNames(harness).at(-1)).toBe(outcome.last);
  });

  it("says the fetch fast-forwarded the branch when that left nothing else to do", async () => {
    const harness = syncHarness({
      fetchAllRemotes: async () => ({ contractVersion: 1, repository: afterAction(), output: "Fast-forwarded local branches: main\n" }),
      planPull: async () => pullPlan({ remoteAhead: 0, head: NEW_HEAD, upstreamTarget: NEW_HEAD }),
      planPush: async () => pushPlan({ localAhead: 0, head: NEW_HEAD, upstreamTarget: NEW_HEAD }),
    });
    await syncCurrentBranch(harness.deps);
    expect(harness.host.message).toBe("Fast-forwarded main to origin/main.");
    expect(harness.host.selected).toEqual([{ kind: "commit", id: NEW_HEAD }]);
    expect(commandNames(harness)).toEqual(["fetchAllRemotes", "planPull", "planPush"]);
  });

  it("does nothing but say so without remotes", async () => {
    const harness = syncHarness();
    harness.host.active = onMain({ remotes: [] });
    await syncCurrentBranch(harness.deps);
    expect(harness.host.message).toBe("No remotes configured.");
    expect(harness.calls).toEqual([]);
  });

  it("applies the fetched repository even when it ends on a notice", async () => {
    const fetched = afterAction();
    const harness = syncHarness({
      fetchAllRemotes: async () => ({ contractVersion: 1, repository: fetched, output: "" }),
      planPull: async () => pullPlan({ remoteAhead: 0 }),
      planPush: async () => pushPlan({ localAhead: 0 }),
    });
    await syncCurrentBranch(harness.deps);
    expect(harness.host.applied[0]).toBe(fetched);
  });
});
