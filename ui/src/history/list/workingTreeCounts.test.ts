import { describe, expect, it } from "vitest";
import type { WorkingTreeStatusEntry } from "../../repository/types";
import { graphWorkingTree } from "./workingTreeCounts";
import { statusEntry } from "../../repository/statusEntryFixture.testSupport";

const entry = (patch: Partial<WorkingTreeStatusEntry>): WorkingTreeStatusEntry => statusEntry("f", { unstaged: false, ...patch });

describe("the uncommitted-changes row figures", () => {
  it.each([
    ["a clean tree", [], null],
    ["only ignored files", [entry({ ignored: true, untracked: true })], null],
    [
      "staged and unstaged counts summed",
      [
        entry({ staged: true, stagedAdditions: 2, stagedDeletions: 1 }),
        entry({ unstaged: true, unstagedAdditions: 5, unstagedDeletions: 0 }),
        entry({ staged: true, unstaged: true, stagedAdditions: 1, stagedDeletions: 1, unstagedAdditions: 1, unstagedDeletions: 3 }),
      ],
      { changeCount: 3, stagedFiles: 2, unstagedFiles: 2, stagedAdditions: 3, stagedDeletions: 2, unstagedAdditions: 6, unstagedDeletions: 3 },
    ],
    [
      "an unknown count",
      [entry({ untracked: true }), entry({ unstaged: true, unstagedAdditions: 1, unstagedDeletions: 1 })],
      { changeCount: 2, stagedFiles: 0, unstagedFiles: 2, stagedAdditions: 0, stagedDeletions: 0, unstagedAdditions: null, unstagedDeletions: null },
    ],
    [
      "a conflicted file counts on the unstaged side only",
      [
        entry({ conflicted: true, staged: true, unstaged: true, unstagedAdditions: 4, unstagedDeletions: 2 }),
        entry({ staged: true, stagedAdditions: 1, stagedDeletions: 0 }),
      ],
      { changeCount: 2, stagedFiles: 1, unstagedFiles: 1, stagedAdditions: 1, stagedDeletions: 0, unstagedAdditions: 4, unstagedDeletions: 2 },
    ],
  ])("%s", (_name, entries, expected) => {
    expect(graphWorkingTree(entries)).toEqual(expected);
  });
});
