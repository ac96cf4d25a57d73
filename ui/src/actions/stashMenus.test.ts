import { describe, expect, it } from "vitest";
import type { StashEntry } from "../history/types";
import { draftMenuEntries, reflogMenuEntries, stashMenuEntries, type CommitMenuEntry } from "./commitMenu";

const STASH: StashEntry = { reference: "stash@{0}", commit: "c".repeat(40), baseCommit: null, graphBaseCommit: null, message: "m", createdAt: 0 };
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
    { name: "draft row", entries: draftMenuEntries, labels: [["Stash changes", "stashChanges"]] },
    {
      name: "draft row at a head commit",
      entries: (pending: boolean) => draftMenuEntries(pending, "h".repeat(40)),
      labels: [
        ["Create branch", "createBranch"],
        ["Stash changes", "stashChanges"],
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

  it("the stash entries act on the stash they were opened on", () => {
    const changes = stashMenuEntries(STASH, false).flatMap((entry) => (entry.action?.kind === "changeStash" ? [entry.action.change] : []));
    expect(changes).toEqual(["apply", "pop", "delete"]);
  });
});
