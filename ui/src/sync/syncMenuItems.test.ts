import { describe, expect, it } from "vitest";
import { referenceEntry } from "../sidebar/referenceFixtures.testSupport";
import type { ReferenceMenuContext } from "../sidebar/referenceMenus";
import { checkoutTarget, pullItem, pushItem, resetToUpstreamItem, upstreamCandidates } from "./syncMenuItems";

const context = (over: Partial<ReferenceMenuContext>): ReferenceMenuContext => ({
  entry: referenceEntry("branch", "topic"),
  placement: "sidebar",
  headBranch: "main",
  selectedCommit: null,
  pinned: [],
  pending: false,
  remotes: ["origin"],
  ...over,
});

describe("the branch menu's sync entries", () => {
  it.each([
    ["a local branch with upstream", context({ entry: referenceEntry("branch", "topic", { upstream: "origin/topic" }) }), {
      label: "Pull",
      enabled: true,
      title: "Fast-forward topic from origin/topic without switching branches",
      action: { kind: "sync", run: { kind: "pullLocal", branch: "topic", upstream: "origin/topic" } },
    }],
    ["a local branch without upstream", context({}), { label: "Pull", enabled: false, title: "Set an upstream for this branch before pulling it" }],
    ["a remote branch", context({ entry: referenceEntry("remote", "fork/feature/x") }), {
      label: "Pull fork/feature/x",
      enabled: true,
      action: { kind: "sync", run: { kind: "pullRemote", remote: "fork", branch: "feature/x" } },
    }],
  ])("pull: %s", (_name, menu, expected) => {
    expect(pullItem(menu)).toEqual(expected);
  });

  it("pushes to each of several remotes and to all of them", () => {
    const push = pushItem(context({ entry: referenceEntry("branch", "topic", { remoteNames: ["origin", "fork"] }) }));
    expect(push?.submenu?.map((item) => [item.label, item.action])).toEqual([
      ["Push to origin", { kind: "sync", run: { kind: "push", branch: "topic", remotes: ["origin"], all: false } }],
      ["Push to fork", { kind: "sync", run: { kind: "push", branch: "topic", remotes: ["fork"], all: false } }],
      ["Push to all remotes", { kind: "sync", run: { kind: "push", branch: "topic", remotes: ["origin", "fork"], all: true } }],
      ["Force push to origin (with lease)", { kind: "sync", run: { kind: "forcePush", branch: "topic", remotes: ["origin"] } }],
      ["Force push to fork (with lease)", { kind: "sync", run: { kind: "forcePush", branch: "topic", remotes: ["fork"] } }],
      ["Force push to all remotes (with lease)", { kind: "sync", run: { kind: "forcePush", branch: "topic", remotes: ["origin", "fork"] } }],
      ["Force push with rebased ancestors to origin", { kind: "sync", run: { kind: "stackPush", branch: "topic", remote: "origin" } }],
      ["Force push with rebased ancestors to fork", { kind: "sync", run: { kind: "stackPush", branch: "topic", remote: "fork" } }],
    ]);
    expect(pushItem(context({ remotes: [] }))?.submenu?.[0].action).toEqual({ kind: "sync", run: { kind: "push", branch: "topic", remotes: [], all: false } });
  });

  it("offers the upstream and each remote's branch of the same name for a reset", () => {
    const entry = referenceEntry("branch", "topic", { upstream: "origin/topic", remoteNames: ["origin", "fork"] });
    expect(upstreamCandidates(entry)).toEqual(["origin/topic", "fork/topic"]);
    expect(resetToUpstreamItem(context({ entry }))?.submenu?.map((item) => item.label)).toEqual(["origin/topic", "fork/topic"]);
    expect(resetToUpstreamItem(context({}))).toEqual({
      label: "Reset to upstream",
      enabled: false,
      title: "No upstream is available; configure an upstream or fetch a remote branch first",
    });
  });

  it.each([
    [referenceEntry("branch", "topic"), { branch: "topic", remote: null }],
    [referenceEntry("remote", "fork/topic"), { branch: "topic", remote: "fork" }],
    [referenceEntry("remote", "fork/topic", { remoteNames: ["fork", "origin"] }), { branch: "topic", remote: "origin" }],
    [referenceEntry("tag", "v1"), null],
  ])("activating %j checks out %j", (entry, target) => {
    expect(checkoutTarget(entry)).toEqual(target);
  });
});
