import { describe, expect, it } from "vitest";
import { rebaseRecoveryPlan, recoveryPlan } from "./recoveryFixtures.testSupport";
import {
  bannerProgress,
  commitPosition,
  interruptedLine,
  operationInProgress,
  paneProgress,
  recoveryButtons,
  recoveryConfirmation,
  recoveryMessage,
  rerereLine,
  safetyLine,
} from "./recoveryTexts";

const rebase = rebaseRecoveryPlan();
// A cherry-pick of several commits that git's sequencer holds between two steps: no stopped commit is listed.
const cherryPick = (over: Parameters<typeof recoveryPlan>[0] = {}) =>
  recoveryPlan({
    state: "cherryPick",
    conflictedPaths: [],
    canContinue: true,
    canSkip: true,
    continueCommand: "git cherry-pick --continue",
    skipCommand: "git cherry-pick --skip",
    abortCommand: "git cherry-pick --abort",
    ...over,
  });
const step = { id: "1a2b3c4d5e6f", shortId: "1a2b3c4", authorName: "A", authorEmail: "a@example.invalid", authoredAt: 0, subject: "c5" };

describe("the operation's name", () => {
  it.each([
    ["merge", "Merge in progress"],
    ["conflict", "Conflict resolution in progress"],
    ["rebase", "Rebase in progress"],
    ["cherryPick", "Cherry-pick in progress"],
    ["revert", "Revert in progress"],
    ["bisect", "Bisect in progress"],
    ["clean", "Git operation in progress"],
  ])("%s", (state, text) => {
    expect(operationInProgress(state)).toBe(text);
  });
});

describe("the progress lines", () => {
  it.each([
    { name: "two conflicted paths", plan: recoveryPlan(), loading: false, banner: "2 unresolved files", pane: "2 unresolved files" },
    { name: "one conflicted path", plan: recoveryPlan({ conflictedPaths: ["a.txt"] }), loading: false, banner: "1 unresolved file", pane: "1 unresolved file" },
    { name: "conflicts while a new plan loads", plan: recoveryPlan(), loading: true, banner: "2 unresolved files", pane: "Inspecting repository state" },
    { name: "the first plan loading", plan: null, loading: true, banner: "Inspecting repository state", pane: "Inspecting repository state" },
    { name: "nothing left to resolve", plan: rebase, loading: false, banner: "Ready for recovery action", pane: "Ready for recovery action" },
  ])("with $name", ({ plan, loading, banner, pane }) => {
    expect(bannerProgress(plan, loading)).toBe(banner);
    expect(paneProgress(plan, loading, 0)).toBe(pane);
  });

  it("the pane counts the files ready to stage apart", () => {
    expect(paneProgress(recoveryPlan({ conflictedPaths: ["a", "b", "c"] }), false, 1)).toBe("2 unresolved files, 1 ready to stage");
    expect(paneProgress(recoveryPlan({ conflictedPaths: ["a"] }), false, 1)).toBe("1 ready to stage");
  });

  it.each([
    { commits: 0, text: "Commit 1 / 1" },
    { commits: 3, text: "Commit 1 / 3" },
  ])("the position among $commits commits", ({ commits, text }) => {
    const listed = Array.from({ length: commits }, (_, i) => ({ id: String(i), shortId: String(i), authorName: "", authorEmail: "", authoredAt: 0, subject: "" }));
    expect(commitPosition(recoveryPlan({ commits: listed }))).toBe(text);
  });
});

describe("the recovery buttons", () => {
  const shown = (buttons: ReturnType<typeof recoveryButtons>) => buttons.map((button) => [button.label, button.enabled, button.title]);

  it.each([
    {
      name: "a merge with conflicts left",
      plan: recoveryPlan(),
      pending: false,
      banner: [
        ["Continue", false, "Resolve and stage every conflicted file first"],
        ["Abort", true, "git merge --abort"],
      ],
      pane: [
        ["Continue", false, "Resolve and stage every conflicted file first"],
        ["Abort", true, "git merge --abort"],
      ],
    },
    {
      name: "a merge whose conflicts are staged",
      plan: recoveryPlan({ conflictedPaths: [], canContinue: true }),
      pending: false,
      banner: [
        ["Continue", true, "git merge --continue"],
        ["Abort", true, "git merge --abort"],
      ],
      pane: [
        ["Continue", true, "git merge --continue"],
        ["Abort", true, "git merge --abort"],
      ],
    },
    {
      name: "a rebase while an action runs",
      plan: rebase,
      pending: true,
      banner: [
        ["Continue", false, "git rebase --continue"],
        ["Skip", false, "git rebase --skip"],
        ["Abort", false, "git rebase --abort"],
      ],
      pane: [
        ["Continue", false, "git rebase --continue"],
        ["Skip", false, "git rebase --skip"],
        ["Abort", false, "git rebase --abort"],
      ],
    },
    {
      name: "unmerged paths without an operation",
      plan: recoveryPlan({ state: "conflict", continueCommand: null, abortCommand: null, canAbort: false }),
      pending: false,
      banner: [],
      pane: [],
    },
    {
      name: "a plan that may not continue though nothing is conflicted",
      plan: recoveryPlan({ conflictedPaths: [], canContinue: false }),
      pending: false,
      banner: [
        ["Continue", false, "Resolve and stage every conflicted file first"],
        ["Abort", true, "git merge --abort"],
      ],
      pane: [
        ["Continue", true, "git merge --continue"],
        ["Abort", true, "git merge --abort"],
      ],
    },
    {
      name: "a cherry-pick of several commits between two steps",
      plan: cherryPick(),
      pending: false,
      banner: [
        ["Continue", true, "git cherry-pick --continue"],
        ["Skip", true, "git cherry-pick --skip"],
        ["Abort", true, "git cherry-pick --abort"],
      ],
      pane: [
        ["Continue", true, "git cherry-pick --continue"],
        ["Skip", true, "git cherry-pick --skip"],
        ["Abort", true, "git cherry-pick --abort"],
      ],
    },
    {
      name: "a step git never recorded, with a file it left",
      plan: cherryPick({ interruptedStep: step, leftoverPaths: ["c5.txt"], canContinue: false, canAbort: false }),
      pending: false,
      banner: [
        ["Continue", false, "Continuing would leave out 1a2b3c4: Git stopped before recording it"],
        ["Skip", true, "git cherry-pick --skip"],
        ["Abort", false, "Discard the files the interrupted step left first"],
      ],
      pane: [
        ["Continue", false, "Continuing would leave out 1a2b3c4: Git stopped before recording it"],
        ["Skip", true, "git cherry-pick --skip"],
        ["Abort", false, "Discard the files the interrupted step left first"],
      ],
    },
    {
      name: "a lock file a killed git left",
      plan: cherryPick({ interruptedStep: step, heldLockFiles: ["/repo/.git/index.lock"], canContinue: false, canSkip: false, canAbort: false }),
      pending: false,
      banner: [
        ["Continue", false, "Another Git process holds a lock file; remove it if none is running"],
        ["Skip", false, "Another Git process holds a lock file; remove it if none is running"],
        ["Abort", false, "Another Git process holds a lock file; remove it if none is running"],
      ],
      pane: [
        ["Continue", false, "Another Git process holds a lock file; remove it if none is running"],
        ["Skip", false, "Another Git process holds a lock file; remove it if none is running"],
        ["Abort", false, "Another Git process holds a lock file; remove it if none is running"],
      ],
    },
  ])("for $name", ({ plan, pending, banner, pane }) => {
    expect(shown(recoveryButtons(plan, pending, "banner"))).toEqual(banner);
    expect(shown(recoveryButtons(plan, pending, "pane"))).toEqual(pane);
  });

  it("names the step git never recorded", () => {
    expect(interruptedLine(cherryPick())).toBeNull();
    expect(interruptedLine(cherryPick({ interruptedStep: step }))).toBe("Git stopped before recording 1a2b3c4 c5");
  });
});

describe("running a recovery action", () => {
  it.each([
    { state: "merge", action: "continue", hooks: false, text: "Continue the merge with the currently staged resolution?\n\nThis will run git merge --continue." },
    {
      state: "merge",
      action: "continue",
      hooks: true,
      text: "Continue the merge with the currently staged resolution?\n\nThis will run git merge --continue. Git hooks will be disabled for this continuation only.",
    },
    { state: "rebase", action: "skip", hooks: true, text: "Skip the current step of the rebase?\n\nThis will run git rebase --skip." },
    { state: "cherryPick", action: "abort", hooks: true, text: "Abort the cherry-pick and restore its pre-operation state?\n\nThis will run git cherry-pick --abort." },
  ] as const)("asks before $action of $state (hooks skipped: $hooks)", ({ state, action, hooks, text }) => {
    const command = `git ${state === "cherryPick" ? "cherry-pick" : state} --${action}`;
    expect(recoveryConfirmation(state, action, command, hooks)).toBe(text);
  });

  it.each([
    ["merge", "continue", "Merge continued."],
    ["merge", "abort", "Merge aborted."],
    ["rebase", "skip", "Rebase step skipped."],
    ["revert", "abort", "Revert aborted."],
  ] as const)("%s %s says %s", (state, action, text) => {
    expect(recoveryMessage(state, action)).toBe(text);
  });
});

describe("what the plan records beside the paths", () => {
  it.each([
    { enabled: false, autoupdate: true, line: null },
    { enabled: true, autoupdate: false, line: "rerere enabled" },
    { enabled: true, autoupdate: true, line: "rerere enabled with auto-update" },
  ])("rerere $enabled/$autoupdate", ({ enabled, autoupdate, line }) => {
    expect(rerereLine(recoveryPlan({ rerereEnabled: enabled, rerereAutoupdate: autoupdate }))).toBe(line);
  });

  it("the original head and its safety ref", () => {
    expect(safetyLine(recoveryPlan())).toBeNull();
    expect(safetyLine(recoveryPlan({ safetyRef: "refs/vellumark/safety/1", originalHead: "0123456789abcdef" }))).toBe("Original 01234567 at refs/vellumark/safety/1");
  });
});
