import { afterEach, describe, expect, it } from "vitest";
import {
  listInstalledTerminalShells,
  planBranchDeletion,
  planBranchUpstreamReset,
  planWorkflowBranchPush,
  queryBranchUpstream,
  queryChangedUpstreamTags,
} from "./specialCommands";
import { resetMutationQueue } from "./client";
import { setTransport } from "./transport";
import { installTestTransport } from "./testTransport";

afterEach(() => {
  setTransport(undefined);
  resetMutationQueue();
});

const SHA1 = "a".repeat(40);
const SHA2 = "B".repeat(64);

const resetPlan = {
  contractVersion: 1,
  branch: "main",
  upstream: "origin/main",
  head: SHA1,
  target: SHA2,
  current: true,
  localAhead: 0,
  remoteAhead: 3,
};

const deletionPlan = {
  contractVersion: 1,
  branch: "feature",
  target: SHA1,
  worktree: { path: "/w", name: "w", branch: "feature", head: SHA1 },
  deletionPath: "/r",
};

const upstream = {
  contractVersion: 1,
  branch: "main",
  target: SHA1,
  upstream: "origin/main",
  suggestedUpstream: null,
  remoteBranches: ["origin/main", "origin/dev"],
};

const workflowPlan = {
  contractVersion: 1,
  branch: "ci",
  remote: "origin",
  needsPush: true,
  head: SHA1,
  unpushedCommits: 2,
};

const tagPlans = {
  contractVersion: 1,
  plans: [
    { contractVersion: 1, remote: "origin", fetchUrl: "u", tags: [{ name: "v1", localTarget: SHA1, remoteTarget: SHA2 }] },
  ],
};

type Case = [name: string, reply: unknown, call: () => Promise<unknown>, message: string | null];

const UPSTREAM_RESET = "Git returned an invalid upstream reset plan; reset is unavailable.";
const WORKTREE = "The branch worktree could not be verified. Refresh before deleting it.";
const BRANCH_UPSTREAM =
  "The current branch upstream could not be verified. Refresh the branch before trying again.";
const WORKFLOW = "Unexpected workflow branch push plan.";
const TAGS = "The changed upstream tags could not be verified. Local tags were not changed.";
const SHELLS = "Shell discovery returned an invalid response";

const reset = (upstreamName: string) => () =>
  planBranchUpstreamReset({ path: "/r", branch: "main", upstream: upstreamName });
const deletion = () => planBranchDeletion({ path: "/r", branch: "feature" });
const branchUpstream = () => queryBranchUpstream({ path: "/r", branch: "main", expectedTarget: SHA1 });
const workflow = () => planWorkflowBranchPush({ path: "/r", branch: "ci", remote: "origin" });
const tags = () => queryChangedUpstreamTags({ path: "/r", names: ["v1"] });

const cases: Case[] = [
  ["reset plan for refs/remotes/origin/main", resetPlan, reset("refs/remotes/origin/main"), null],
  ["reset plan for remotes/origin/main", resetPlan, reset("remotes/origin/main"), null],
  ["reset plan for origin/main", resetPlan, reset("origin/main"), null],
  ["reset plan of another branch", { ...resetPlan, branch: "dev" }, reset("origin/main"), UPSTREAM_RESET],
  ["reset plan of another upstream", resetPlan, reset("origin/dev"), UPSTREAM_RESET],
  ["reset plan with a short head", { ...resetPlan, head: "abc" }, reset("origin/main"), UPSTREAM_RESET],
  ["reset plan with a 39-digit target", { ...resetPlan, target: "a".repeat(39) }, reset("origin/main"), UPSTREAM_RESET],
  ["reset plan with current as text", { ...resetPlan, current: "true" }, reset("origin/main"), UPSTREAM_RESET],
  ["reset plan with a negative count", { ...resetPlan, localAhead: -1 }, reset("origin/main"), UPSTREAM_RESET],
  ["reset plan with a fractional count", { ...resetPlan, remoteAhead: 1.5 }, reset("origin/main"), UPSTREAM_RESET],
  ["reset plan with a count past 2^53-1", { ...resetPlan, remoteAhead: 2 ** 53 }, reset("origin/main"), UPSTREAM_RESET],
  ["deletion plan", deletionPlan, deletion, null],
  ["deletion plan without worktree", { ...deletionPlan, worktree: null }, deletion, null],
  ["deletion plan of another branch", { ...deletionPlan, branch: "main" }, deletion, WORKTREE],
  ["deletion plan with an empty worktree name", { ...deletionPlan, worktree: { ...deletionPlan.worktree, name: "" } }, deletion, WORKTREE],
  ["deletion plan whose worktree is elsewhere", { ...deletionPlan, worktree: { ...deletionPlan.worktree, head: SHA2 } }, deletion, WORKTREE],
  ["deletion plan without deletion path", { ...deletionPlan, deletionPath: "" }, deletion, WORKTREE],
  ["branch upstream", upstream, branchUpstream, null],
  ["branch upstream for another target", { ...upstream, target: SHA2 }, branchUpstream, BRANCH_UPSTREAM],
  ["branch upstream with a blank upstream", { ...upstream, upstream: "  " }, branchUpstream, BRANCH_UPSTREAM],
  ["branch upstream with a blank remote branch", { ...upstream, remoteBranches: ["origin/main", ""] }, branchUpstream, BRANCH_UPSTREAM],
  ["branch upstream without remote branches", { ...upstream, remoteBranches: null }, branchUpstream, BRANCH_UPSTREAM],
  ["workflow push plan", workflowPlan, workflow, null],
  ["workflow push plan null", null, workflow, null],
  ["workflow push plan of version 2", { ...workflowPlan, contractVersion: 2 }, workflow, "Unsupported repository contract version 2; expected 1."],
  ["workflow push plan for another remote", { ...workflowPlan, remote: "fork" }, workflow, WORKFLOW],
  ["workflow push plan with unknown needsPush", { ...workflowPlan, needsPush: null }, workflow, WORKFLOW],
  ["workflow push plan with unpushed null", { ...workflowPlan, unpushedCommits: null }, workflow, null],
  ["workflow push plan with a bad head", { ...workflowPlan, head: "HEAD" }, workflow, WORKFLOW],
  ["changed tags", tagPlans, tags, null],
  ["changed tags naming another tag", { ...tagPlans, plans: [{ ...tagPlans.plans[0], tags: [{ name: "v2", localTarget: SHA1, remoteTarget: SHA1 }] }] }, tags, TAGS],
  ["changed tags with an empty tag list", { ...tagPlans, plans: [{ ...tagPlans.plans[0], tags: [] }] }, tags, TAGS],
  ["changed tags of plan version 2", { ...tagPlans, plans: [{ ...tagPlans.plans[0], contractVersion: 2 }] }, tags, TAGS],
  ["changed tags without fetch URL", { ...tagPlans, plans: [{ ...tagPlans.plans[0], fetchUrl: "" }] }, tags, TAGS],
  ["shells", { shells: [{ name: "bash", path: "/bin/bash" }], defaultShell: "bash" }, listInstalledTerminalShells, null],
  ["shells without a default", { shells: [], defaultShell: " " }, listInstalledTerminalShells, SHELLS],
  ["shells not a list", { shells: {}, defaultShell: "bash" }, listInstalledTerminalShells, SHELLS],
];

describe("wrappers that check their reply", () => {
  it.each(cases)("%s", async (_name, reply, call, message) => {
    installTestTransport(() => reply);
    if (message === null) await expect(call()).resolves.toBeDefined();
    else await expect(call()).rejects.toThrow(message);
  });

  it("keeps only shells with a name and a path", async () => {
    installTestTransport(() => ({
      shells: [
        { name: "bash", path: "/bin/bash" },
        { name: "", path: "/bin/sh" },
        { name: "zsh", path: " " },
      ],
      defaultShell: "bash",
    }));
    await expect(listInstalledTerminalShells()).resolves.toEqual({
      shells: [{ name: "bash", path: "/bin/bash" }],
      defaultShell: "bash",
    });
  });

  it("answers the changed tags with the plans list alone", async () => {
    installTestTransport(() => tagPlans);
    await expect(tags()).resolves.toEqual(tagPlans.plans);
  });
});
