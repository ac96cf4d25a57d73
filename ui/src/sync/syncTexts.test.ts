import { describe, expect, it } from "vitest";
import type { BranchCheckoutRelationship } from "../ipc/generated/commandResults";
import { pushPlan, resetPlan } from "./syncFakes.testSupport";
import {
  checkoutDecision,
  nothingToPullNotice,
  pushBranchQuestion,
  pushedMessage,
  pushQuestion,
  recentTagsMessage,
  syncFastForwardQuestion,
  upstreamResetQuestion,
  worktreeSwitchTexts,
} from "./syncTexts";

describe("checking out a branch", () => {
  const cases: [BranchCheckoutRelationship, string | null, number, number, string, string | null][] = [
    ["localOnly", null, 0, 0, "checkout", null],
    ["upToDate", "origin", 0, 0, "checkout", null],
    ["remoteOnly", "origin", 0, 0, "trackRemote", null],
    [
      "fastForward",
      "origin",
      0,
      1,
      "fastForward",
      "You already have a local branch named dev. origin/dev is 1 commit ahead. Fast-forward dev to origin/dev and check it out?",
    ],
    [
      "localAhead",
      "origin",
      2,
      0,
      "resetToRemote",
      "Local dev is 2 commits ahead of origin/dev. Checking out the remote requires resetting the local branch and discarding those commits. Reset to origin/dev?",
    ],
    [
      "diverged",
      "upstream",
      3,
      4,
      "resetToRemote",
      "Local dev and upstream/dev have diverged (3 local, 4 remote). Checking out the remote requires resetting the local branch and discarding its unique commits. Reset to upstream/dev?",
    ],
    [
      "localAhead",
      null,
      1,
      0,
      "resetToRemote",
      "Local dev is 1 commit ahead of dev. Checking out the remote requires resetting the local branch and discarding those commits. Reset to dev?",
    ],
  ];
  it.each(cases)("%s with remote %s (%i local, %i remote) checks out in mode %s", (relationship, remote, localAhead, remoteAhead, mode, confirmation) => {
    expect(checkoutDecision({ branch: "dev", relationship, localAhead, remoteAhead }, remote)).toEqual({ mode, confirmation });
  });

  it("names the worktree prompt by its reason", () => {
    expect(worktreeSwitchTexts("plain", "dev", "/w/dev")).toEqual({
      title: "Branch already checked out",
      text: "Branch dev is already checked out in /w/dev. Would you like to jump there?",
      confirm: "Switch",
    });
    expect(worktreeSwitchTexts("pull-diverged", "dev", "/w/dev")).toEqual({
      title: "Pull blocked by divergence",
      text: "Branch dev has diverged from its remote and cannot be fast-forwarded. Change to /w/dev to inspect and resolve the divergence.",
      confirm: "Change to worktree",
    });
  });
});

describe("resetting a branch to an upstream", () => {
  it.each([
    [
      true,
      2,
      "Reset main to origin/main (bbbbbbbb)? 2 local commits will be removed from the branch. Uncommitted changes will be stashed and reapplied; conflicts retain the stash. Recovery: git branch recovered-reset " +
        "a".repeat(40),
    ],
    [
      false,
      1,
      "Reset main to origin/main (bbbbbbbb)? 1 local commit will be removed from the branch. The current checkout is not switched. Recovery: git branch recovered-reset " +
        "a".repeat(40),
    ],
  ])("checked out %s with %i local commits", (current, localAhead, text) => {
    expect(upstreamResetQuestion(resetPlan({ current, localAhead }))).toBe(text);
  });
});

describe("pushing", () => {
  it.each([
    [
      pushPlan({ willSetUpstream: true, upstream: null, upstreamTarget: null, remoteBranch: "topic", branch: "topic" }),
      false,
      "Publish topic to origin/topic and set upstream?\n\nThis will run git push -u origin HEAD:topic.",
    ],
    [pushPlan({ localAhead: 1 }), false, "Push 1 commit from main to origin/main?\n\nThis will run git push origin HEAD:main."],
    [
      pushPlan({ localAhead: 3 }),
      true,
      "Push 3 commits from main to origin/main?\n\nThen push recent tags missing on origin.\n\nThis will run git push origin HEAD:main.",
    ],
  ])("asks before pushing (%#)", (plan, withTags, text) => {
    expect(pushQuestion(plan, withTags)).toBe(text);
  });

  it.each([
    [pushPlan({ willSetUpstream: true, upstream: null }), false, false, "Published main to origin/main."],
    [pushPlan(), false, false, "Pushed main to origin/main."],
    [pushPlan(), true, false, "Force pushed main to origin/main with lease."],
    [pushPlan(), false, true, "Pushed main and recent tags to origin."],
  ])("reports the push (%#)", (plan, force, tagsPushed, text) => {
    expect(pushedMessage(plan, { force, tagsPushed })).toBe(text);
  });

  it("lists one command per remote when a branch goes to all of them", () => {
    expect(pushBranchQuestion("dev", ["origin", "fork"], true)).toBe(
      "Push dev to all remotes?\n\nThis will run\ngit push origin refs/heads/dev:refs/heads/dev\ngit push fork refs/heads/dev:refs/heads/dev",
    );
    expect(pushBranchQuestion("dev", ["fork"], false)).toBe("Push dev to fork?\n\nThis will run\ngit push fork refs/heads/dev:refs/heads/dev");
  });

  it("says when no recent tag was missing", () => {
    expect(recentTagsMessage("origin", "  \n")).toBe("No recent tags to push to origin.");
    expect(recentTagsMessage("origin", "To file:///o.git\n * [new tag] v1 -> v1")).toBe("Pushed recent tags to origin.");
  });
});

describe("pulling and syncing", () => {
  it("counts local commits in the nothing-to-pull notice", () => {
    expect(nothingToPullNotice("main", 1, "origin/main")).toBe("main has 1 local commit not in origin/main; there is nothing to pull.");
    expect(nothingToPullNotice("main", 2, "origin/main")).toBe("main has 2 local commits not in origin/main; there is nothing to pull.");
  });

  it("adds the stash note to the sync fast-forward only for a dirty tree", () => {
    expect(syncFastForwardQuestion("main", "origin/main", "origin", "main", false)).toBe(
      "main can fast-forward to origin/main.\n\nThis will run git pull --ff-only --no-rebase origin main.",
    );
    expect(syncFastForwardQuestion("main", "origin/main", "origin", "main", true)).toBe(
      "main can fast-forward to origin/main.\n\nThis will run git pull --ff-only --no-rebase origin main.\n\nUncommitted changes will be temporarily stashed, then reapplied after the fast-forward.",
    );
  });
});
