import { describe, expect, it } from "vitest";
import { ignoredFilesNote, mergeBackDirtyRefusal, mergeBackQuestion, mergedBackMessage, removalBannerText, type RemovalPreview } from "./worktreeTexts";

const preview = (ignoredFiles: string[], otherPrunableWorktrees: string[] = [], ignoredFileCount = ignoredFiles.length): RemovalPreview => ({
  ignoredFileCount,
  ignoredFiles,
  otherPrunableWorktrees,
});

describe("removal banner", () => {
  const linked = { path: "/p/app_topic", name: "app_topic", branch: "worktree/topic", sourceBranch: "main" };

  it.each([
    [
      "a stale reference is named by its branch",
      { ...linked, stale: true, prunable: true },
      preview([]),
      { question: "Delete the stale worktree reference for worktree/topic? Its folder is already missing.", confirmLabel: "Delete stale reference", offerBranchDeletion: false, note: null },
    ],
    [
      "a stale detached reference by its name",
      { path: "/p/gone", name: "gone", branch: null, stale: true },
      preview([], ["/p/also-gone"]),
      { question: "Delete the stale worktree reference for gone? Its folder is already missing.", note: "The same prune also deletes the stale reference /p/also-gone." },
    ],
    [
      "a worktree made from a source offers its branch",
      linked,
      preview([]),
      { question: "Remove worktree app_topic? This removes the worktree folder from disk.", confirmLabel: "Remove worktree", offerBranchDeletion: true, note: null },
    ],
    ["a branch without a recorded source is removed alone", { ...linked, sourceBranch: null }, preview([]), { offerBranchDeletion: false }],
    ["ignored files are named", linked, preview(["build/"]), { note: "1 ignored path will be deleted with the folder: build/." }],
    ["other stale references matter only to a prune", linked, preview([], ["/p/gone"]), { note: null }],
  ])("%s", (_, worktree, ignored, expected) => {
    expect(removalBannerText(worktree, ignored)).toMatchObject(expected);
  });

  it("names the first ignored paths and counts the rest", () => {
    expect(ignoredFilesNote(7, ["a", "b", "c", "d", "e"])).toBe("7 ignored paths will be deleted with the folder: a, b, c, d, e, and 2 more.");
    expect(ignoredFilesNote(2, ["a", "b"])).toBe("2 ignored paths will be deleted with the folder: a, b.");
    expect(ignoredFilesNote(0, [])).toBeNull();
  });
});

describe("merge back texts", () => {
  it("asks, refuses and reports in the worktree branch's and the source's names", () => {
    expect(mergeBackQuestion("worktree/topic", "main")).toBe(
      "Merge worktree/topic back into main?\n\nThis runs the merge in the worktree where main is checked out, then switches Vellumark to that worktree.",
    );
    expect(mergeBackDirtyRefusal("main")).toBe("Merge back requires a clean main worktree. Commit, stash, or discard local changes there first.");
    expect(mergedBackMessage("worktree/topic", "main")).toBe("Merged worktree/topic into main.");
  });
});
