import { describe, expect, it } from "vitest";
import { ignoredFilesNote, mergeBackDirtyRefusal, mergeBackQuestion, mergedBackMessage, removalBannerText } from "./worktreeTexts";

describe("removal banner", () => {
  const linked = { path: "/p/app_topic", name: "app_topic", branch: "worktree/topic", sourceBranch: "main" };

  it.each([
    [
      "a stale reference is named by its branch",
      { ...linked, stale: true, prunable: true },
      [],
      { question: "Delete the stale worktree reference for worktree/topic? Its folder is already missing.", confirmLabel: "Delete stale reference", offerBranchDeletion: false, ignoredNote: null },
    ],
    [
      "a stale detached reference by its name",
      { path: "/p/gone", name: "gone", branch: null, stale: true },
      [],
      { question: "Delete the stale worktree reference for gone? Its folder is already missing." },
    ],
    [
      "a worktree made from a source offers its branch",
      linked,
      [],
      { question: "Remove worktree app_topic? This removes the worktree folder from disk.", confirmLabel: "Remove worktree", offerBranchDeletion: true, ignoredNote: null },
    ],
    ["a branch without a recorded source is removed alone", { ...linked, sourceBranch: null }, [], { offerBranchDeletion: false }],
    ["ignored files are named", linked, ["build/out.o"], { ignoredNote: "1 ignored file will be deleted with the folder: build/out.o." }],
  ])("%s", (_, worktree, ignored, expected) => {
    expect(removalBannerText(worktree, ignored)).toMatchObject(expected);
  });

  it("names the first ignored paths and counts the rest", () => {
    const files = ["a", "b", "c", "d", "e", "f", "g"];
    expect(ignoredFilesNote(files)).toBe("7 ignored files will be deleted with the folder: a, b, c, d, e, and 2 more.");
    expect(ignoredFilesNote([])).toBeNull();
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
