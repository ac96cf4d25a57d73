import { describe, expect, it } from "vitest";
import { confirmForcePush, pullCurrentBranch } from "./pullPushFlows";
import {
  deleteRemoteBranches,
  deleteRemoteTag,
  ignoreTags,
  pushTag,
  pushTagsOnCommit,
  reconcileTags,
  removeTagEverywhere,
} from "./remoteReferenceFlows";
import { askStackPush } from "./stackPushFlows";
import { commandNames, gitFailure, HEAD, onMain, PATH, stackPlan, syncHarness, tagPlan, tagsOnCommit } from "./syncFakes.testSupport";

const twoRemotes = () =>
  onMain({
    remotes: [
      { name: "fork", fetchUrl: "file:///f.git", pushUrl: null },
      { name: "origin", fetchUrl: "file:///o.git", pushUrl: null },
    ],
  });

const asked = (harness: ReturnType<typeof syncHarness>) =>
  harness.dialogs.asked.map(({ kind, text, defaultValue, initial }) => [kind, text, ...[defaultValue ?? initial].filter((value) => value !== undefined)]);

describe("pushing tags", () => {
  it.each([
    [
      "one remote: no question which",
      onMain(),
      undefined,
      [["confirm", "Push tag v1 to origin?\n\nThis will run git push origin refs/tags/v1:refs/tags/v1."]],
      { remote: "origin", message: "Pushed tag v1 to origin." },
    ],
    [
      "two remotes: asked, origin offered",
      twoRemotes(),
      "fork",
      [
        ["choose", "Push tag v1 to which remote?", "origin"],
        ["confirm", "Push tag v1 to fork?\n\nThis will run git push fork refs/tags/v1:refs/tags/v1."],
      ],
      { remote: "fork", message: "Pushed tag v1 to fork." },
    ],
  ] as const)("%s", async (_name, repository, answer, questions, outcome) => {
    const harness = syncHarness({}, { choose: answer });
    harness.host.active = repository;
    await pushTag(harness.deps, "v1");
    expect(asked(harness)).toEqual(questions);
    expect(harness.calls).toEqual([["pushTag", { path: PATH, tag: "v1", remote: outcome.remote }]]);
    expect(harness.host.message).toBe(outcome.message);
  });

  it("needs a remote, and a cancelled choice cancels", async () => {
    const none = syncHarness();
    none.host.active = onMain({ remotes: [] });
    await pushTag(none.deps, "v1");
    expect(none.host.error).toBe("Add a remote before pushing tags.");
    const blank = syncHarness({}, { choose: null });
    blank.host.active = twoRemotes();
    await pushTag(blank.deps, "v1");
    expect(commandNames(blank)).toEqual([]);
    expect(blank.host.error).toBeNull();
  });

  it.each([
    ["all pushed", 2, 0, "Pushed 2 tags on commit aaaaaaa to origin."],
    ["some already there", 1, 1, "Pushed 1 tag on commit aaaaaaa to origin. Skipped 1 already pushed tag."],
    ["none needed", 0, 2, "All 2 tags on commit aaaaaaa are already pushed to origin."],
  ])("tags on a commit, %s", async (_name, pushed, skipped, message) => {
    const harness = syncHarness({ pushTagsOnCommit: async () => ({ contractVersion: 1, repository: onMain(), output: "", pushedTags: pushed, skippedTags: skipped }) });
    await pushTagsOnCommit(harness.deps, HEAD);
    expect(asked(harness)).toEqual([
      [
        "confirm",
        "Push 2 tags on commit aaaaaaa to origin?\n\nv1\nv1.0\n\nTags already matching the remote will be skipped. Remaining tags will be pushed one at a time so GitHub can trigger Actions. Existing remote tags will not be overwritten. If a push fails, earlier successful pushes remain on the remote and later tags are not attempted.",
      ],
    ]);
    expect(harness.calls).toEqual([
      ["queryTagsOnCommit", { path: PATH, commit: HEAD }],
      ["pushTagsOnCommit", { path: PATH, expected: tagsOnCommit(HEAD, ["v1", "v1.0"]), remote: "origin" }],
    ]);
    expect(harness.host.message).toBe(message);
  });

  it("shows a partial push as the backend words it, and reads the repository again", async () => {
    const partial = "Completed 1 of 3 tag pushes before the push for `v2` failed. Remaining tags were not attempted.\n\nremote: rejected";
    const harness = syncHarness({ pushTagsOnCommit: async () => Promise.reject(gitFailure(partial)) });
    harness.host.active = twoRemotes();
    await pushTagsOnCommit(harness.deps, HEAD);
    expect(asked(harness)[0]).toEqual(["choose", "Push tags on commit to which remote?", "origin"]);
    expect(harness.host.error).toBe("Completed 1 of 3 tag pushes before the push for `v2` failed. Remaining tags were not attempted.");
    expect(harness.host.errorExtras?.details).toBe("remote: rejected");
    expect(harness.host.errorExtras?.waysOut.map((way) => way.label)).toEqual(["Retry"]);
    expect(harness.host.events).toContain(`reread ${PATH}`);
  });
});

describe("deleting tags on remotes", () => {
  it.each([
    ["no remote holds it", [], undefined, { error: "No remote copy is known for this tag." }],
    [
      "one remote",
      ["origin"],
      undefined,
      {
        questions: [["confirm", "Delete remote tag v1 from origin?\n\nThis will run git push origin :refs/tags/v1. The local tag will not be deleted."]],
        deleted: "origin",
        message: "Deleted remote tag v1 from origin.",
      },
    ],
    [
      "two remotes, one chosen",
      ["fork", "origin"],
      "fork",
      {
        questions: [
          ["choose", "Delete remote tag v1 from which remote?", "origin"],
          ["confirm", "Delete remote tag v1 from fork?\n\nThis will run git push fork :refs/tags/v1. The local tag will not be deleted."],
        ],
        deleted: "fork",
        message: "Deleted remote tag v1 from fork.",
      },
    ],
    ["a remote not known to hold it", ["fork", "origin"], "upstream", { error: "Remote tag v1 is not known on upstream." }],
  ] as const)("%s", async (_name, holders, answer, outcome) => {
    const harness = syncHarness({}, { choose: answer });
    await deleteRemoteTag(harness.deps, "v1", holders);
    if ("error" in outcome) {
      expect(harness.host.error).toBe(outcome.error);
      expect(commandNames(harness)).toEqual([]);
      return;
    }
    expect(asked(harness)).toEqual(outcome.questions);
    expect(harness.calls).toEqual([["deleteRemoteTag", { path: PATH, tag: "v1", remote: outcome.deleted }]]);
    expect(harness.host.message).toBe(outcome.message);
  });

  it.each([
    [
      "local and two remotes: the remotes first, sorted",
      HEAD,
      ["origin", "fork"],
      "Remove tag v1 everywhere?\n\nThis removes the local tag at aaaaaaa and 2 remote copies (fork, origin). The commit itself will not be deleted.\n\nCommands:\n- git push fork :refs/tags/v1\n- git push origin :refs/tags/v1\n- git tag -d v1",
      ["deleteRemoteTag fork", "deleteRemoteTag origin", "deleteTag"],
    ],
    [
      "only local",
      HEAD,
      [],
      "Remove tag v1 everywhere?\n\nThis removes the local tag at aaaaaaa. The commit itself will not be deleted.\n\nCommands:\n- git tag -d v1",
      ["deleteTag"],
    ],
    [
      "only on one remote",
      null,
      ["origin"],
      "Remove tag v1 everywhere?\n\nThis removes 1 remote copy (origin). The commit itself will not be deleted.\n\nCommands:\n- git push origin :refs/tags/v1",
      ["deleteRemoteTag origin"],
    ],
  ])("everywhere, %s", async (_name, local, holders, question, calls) => {
    const harness = syncHarness();
    await removeTagEverywhere(harness.deps, "v1", local, holders);
    expect(asked(harness)).toEqual([["confirm", question]]);
    expect(harness.calls.map(([name, args]) => (name === "deleteRemoteTag" ? `${name} ${(args as { remote: string }).remote}` : name))).toEqual(calls);
    expect(harness.host.message).toBe("Removed tag v1 everywhere.");
  });

  it("everywhere needs some copy, and stops at the first failing remote", async () => {
    const none = syncHarness();
    await removeTagEverywhere(none.deps, "v1", null, []);
    expect(none.host.error).toBe("No local or remote copy is known for this tag.");
    const failing = syncHarness({ deleteRemoteTag: async () => Promise.reject(gitFailure("remote: denied")) });
    await removeTagEverywhere(failing.deps, "v1", HEAD, ["fork", "origin"]);
    expect(commandNames(failing)).toEqual(["deleteRemoteTag"]);
    expect(failing.host.error).toBe("Git stopped with an error.");
    expect(failing.host.errorExtras?.details).toBe("remote: denied");
  });
});

describe("deleting branches on remotes", () => {
  it.each([
    [
      "one remote",
      ["origin"],
      { title: "Delete remote branch", okLabel: "Delete origin/topic", text: "origin/topic\n\nThis will run git push origin :refs/heads/topic.\n\nLocal branches are unaffected." },
      "Deleted remote branch origin/topic.",
    ],
    [
      "two remotes",
      ["origin", "fork"],
      { title: "Delete remote branches", okLabel: "Delete 2 remote branches", text: "topic on origin, fork\n\nThis will run 2 push-delete commands.\n\nLocal branches are unaffected." },
      "Deleted 2 remote branches for topic.",
    ],
  ])("%s", async (_name, remotes, dialog, message) => {
    const harness = syncHarness();
    await deleteRemoteBranches(harness.deps, "topic", remotes);
    expect(harness.dialogs.asked).toEqual([{ kind: "confirm", text: dialog.text, title: dialog.title, okLabel: dialog.okLabel, destructive: true }]);
    expect(harness.calls).toEqual(remotes.map((remote) => ["deleteRemoteBranch", { path: PATH, branch: "topic", remote }]));
    expect(harness.host.message).toBe(message);
  });

  it("refuses without a remote copy, and after the repository changed under the dialog", async () => {
    const none = syncHarness();
    await deleteRemoteBranches(none.deps, "topic", []);
    expect(none.host.error).toBe("No remote copy is known for this branch.");
    const moved = syncHarness();
    moved.dialogs.confirm = async () => {
      moved.host.active = onMain({ branches: 9 });
      return true;
    };
    await deleteRemoteBranches(moved.deps, "topic", ["origin"]);
    expect(moved.host.error).toBe("Repository changed; review the remote branch deletion again.");
    expect(commandNames(moved)).toEqual([]);
  });
});

describe("pushing a stack", () => {
  it("shows the plan in the force-push prompt and pushes it whole", async () => {
    const harness = syncHarness();
    await askStackPush(harness.deps, "top", "origin");
    const prompt = harness.prompts.getState().forcePush!;
    expect(prompt.message).toBe(
      "Destructive operation: force push 2 branches to origin with lease. This rewrites remote history and may remove other people's commits. The published root main is unchanged.",
    );
    await confirmForcePush(harness.deps);
    expect(harness.calls).toEqual([
      ["planStackPush", { path: PATH, branch: "top", remote: "origin" }],
      ["executeStackPush", { path: PATH, expected: stackPlan() }],
    ]);
    expect(harness.host.message).toBe("Force pushed 2 branches to origin with lease.");
    expect(harness.busy).toEqual([{ branch: "top", operation: "push" }, null]);
  });

  it("says one branch, needs one remote, and refuses after the repository changed", async () => {
    const one = syncHarness({ planStackPush: async () => stackPlan({ branches: [{ branch: "top", head: HEAD, remoteTarget: HEAD }] }) });
    await askStackPush(one.deps, "top", "origin");
    expect(one.prompts.getState().forcePush!.message).toMatch(/^Destructive operation: force push 1 branch to origin with lease\./);
    const all = syncHarness();
    await askStackPush(all.deps, "top", null);
    expect(all.host.error).toBe("Choose one remote for a stack push.");
    const moved = syncHarness();
    await askStackPush(moved.deps, "top", "origin");
    moved.host.active = onMain({ head: { kind: "branch", name: "top", commit: HEAD } });
    await confirmForcePush(moved.deps);
    expect(moved.host.error).toBe("Repository changed; review the stack push again.");
    expect(commandNames(moved)).toEqual(["planStackPush"]);
  });
});

describe("tags that moved upstream", () => {
  const CLOBBERED = [
    "From file:///o.git",
    " ! [rejected]        v1         -> v1  (would clobber existing tag)",
    " ! [rejected]        v2         -> v2  (would clobber existing tag)",
    "error: could not fetch origin",
  ].join("\n");

  it("a fetch that only could not move tags offers their plans and goes on", async () => {
    const plans = [tagPlan(["v1", "v2"])];
    const names: string[][] = [];
    const harness = syncHarness({ fetchAllRemotes: async () => Promise.reject(gitFailure(CLOBBERED)) }, {}, async (_path, asked) => {
      names.push(asked);
      return plans;
    });
    await pullCurrentBranch(harness.deps);
    expect(names).toEqual([["v1", "v2"]]);
    expect(harness.deps.tagPlans.getState()).toEqual({ path: PATH, plans });
    expect(harness.host.error).toBeNull();
    expect(harness.host.message).toBe("Fast-forwarded main to origin/main.");
  });

  it.each([
    ["no plan came back", CLOBBERED, []],
    ["another ref was rejected too", `${CLOBBERED}\n ! [rejected]        main       -> origin/main  (non-fast-forward)`, [tagPlan(["v1"])]],
  ])("a fetch shows its error when %s", async (_name, text, plans) => {
    const harness = syncHarness({ fetchAllRemotes: async () => Promise.reject(gitFailure(text)) }, {}, async () => plans);
    await pullCurrentBranch(harness.deps);
    expect(harness.host.error).toBe("Git stopped with an error.");
    expect(harness.host.errorExtras?.details).toBe(text);
    expect(commandNames(harness)).toEqual(["fetchAllRemotes"]);
    expect(harness.deps.tagPlans.getState().plans).toEqual(plans);
  });

  it("reconciles a plan with the backend's words, or ignores it", async () => {
    const plan = tagPlan(["v1"]);
    const harness = syncHarness({ fetchAllRemotes: async () => Promise.reject(gitFailure(CLOBBERED)) }, {}, async () => [plan, tagPlan(["v2"], "fork")]);
    await pullCurrentBranch(harness.deps);
    await reconcileTags(harness.deps, plan);
    expect(harness.calls.at(-1)).toEqual(["reconcileUpstreamTags", { path: PATH, plan }]);
    expect(harness.host.message).toBe("Reconciled 1 local tag with origin.");
    const left = harness.deps.tagPlans.getState().plans;
    expect(left.map((offered) => offered.remote)).toEqual(["fork"]);
    ignoreTags(harness.deps, left[0]);
    expect(harness.deps.tagPlans.getState().plans).toEqual([]);
  });
});
