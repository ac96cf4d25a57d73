import { describe, expect, it } from "vitest";
import type { StashEntry } from "../history/types";
import { draftMenuEntries, reflogMenuEntries, stashMenuEntries, type CommitMenuEntry } from "./commitMenu";
import type { MoveDestination } from "../worktrees/moveChanges";

const STASH: StashEntry = { reference: "stash@{0}", commit: "c".repeat(40), baseCommit: null, graphBaseCommit: null, message: "m", createdAt: 0 };
const OTHER: MoveDestination = { name: "app_feature", path: "/w/app_feature", unavailable: false };
const shown = (entries: CommitMenuEntry[]) => entries.map((entry) => [entry.label, entry.enabled, entry.action?.kind]);

describe("the stash, draft and reflog menus", () => {
  it.each([
    {
      name: "stash",
      entries: (pending: boolean) => stashMenuEntries(STASH, pending),
      labels: [
        ["Go to stash", "goToStash"],
        ["Rename stash", "renameStash"],
        ["Apply stash", "changeStash"],
        ["Pop stash", "changeStash"],
        ["Delete stash", "changeStash"],
      ],
    },
    {
      name: "draft row",
      entries: (pending: boolean) => draftMenuEntries(pending, null, [OTHER]),
      labels: [
        ["Move changes to worktree…", undefined],
        ["Stash changes", "stashChanges"],
        ["Discard all changes", "discardAllChanges"],
      ],
    },
    {
      name: "draft row at a head commit",
      entries: (pending: boolean) => draftMenuEntries(pending, "h".repeat(40), [OTHER]),
      labels: [
        ["Create branch", "createBranch"],
        ["Move changes to worktree…", undefined],
        ["Stash changes", "stashChanges"],
        ["Discard all changes", "discardAllChanges"],
      ],
    },
    {
      name: "lost commit",
      entries: (pending: boolean) => reflogMenuEntries("a".repeat(40), pending),
      labels: [
        ["Checkout detached HEAD", "sync"],
        ["Cherry-pick commit", "cherryPick"],
        ["Create branch", "createBranch"],
        ["Create tag", "createTag"],
      ],
    },
  ])("$name: every entry waits while a command runs", ({ entries, labels }) => {
    for (const pending of [false, true]) {
      expect(shown(entries(pending))).toEqual(labels.map(([label, kind]) => [label, !pending, kind]));
    }
  });

  it("the draft row moves changes to each other worktree, a stale one shown but not offered", () => {
    const stale: MoveDestination = { name: "gone", path: "/w/gone", unavailable: true };
    const move = (destinations: MoveDestination[], pending = false) => draftMenuEntries(pending, null, destinations)[0];
    expect(move([OTHER, stale]).submenu?.map((entry) => [entry.label, entry.detail, entry.enabled, entry.action])).toEqual([
      ["app_feature", "/w/app_feature", true, { kind: "moveChangesToWorktree", destination: OTHER }],
      ["gone", "Unavailable", false, { kind: "moveChangesToWorktree", destination: stale }],
    ]);
    expect(move([OTHER], true).submenu?.[0].enabled).toBe(false);
    expect(move([])).toEqual({ label: "Move changes to worktree…", enabled: false, title: "This repository has no other worktree" });
  });

  it("the stash entries act on the stash they were opened on", () => {
    const changes = stashMenuEntries(STASH, false).flatMap((entry) => (entry.action?.kind === "changeStash" ? [entry.action.change] : []));
    expect(changes).toEqual(["apply", "pop", "delete"]);
  });
});
