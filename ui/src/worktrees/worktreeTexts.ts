// The texts of the worktree actions: the removal banner, the merge back and the dialog's notes.
import type { WorktreeRemovalPlan } from "../ipc/generated/commandResults";
import type { WorktreeRecord } from "../repository/types";

export interface RemovalBannerText {
  question: string;
  confirmLabel: string;
  /** What goes too: the ignored files git deletes with the folder without asking, or the other
   *  stale references a prune drops; null when nothing does. */
  note: string | null;
  /** "Delete branch too…" is offered: a branch made for the worktree from a recorded source. */
  offerBranchDeletion: boolean;
}

/**
 * What the removal takes with it, as the backend's removal plan lists it: the first ignored
 * paths (a wholly ignored folder as one, ending in "/") and the other stale references the same
 * prune removes; the worktree as listed when the plan was made, absent when none could be made.
 */
export type RemovalPreview = Pick<WorktreeRemovalPlan, "ignoredFileCount" | "ignoredFiles" | "otherPrunableWorktrees"> & { worktree?: WorktreeRecord };

export const NOTHING_TO_PREVIEW: RemovalPreview = { ignoredFileCount: 0, ignoredFiles: [], otherPrunableWorktrees: [] };

export function ignoredFilesNote(count: number, files: readonly string[]): string | null {
  if (count === 0) return null;
  const more = count > files.length ? `, and ${count - files.length} more` : "";
  const what = count === 1 ? "1 ignored path" : `${count} ignored paths`;
  return `${what} will be deleted with the folder: ${files.join(", ")}${more}.`;
}

export function otherPrunableNote(paths: readonly string[]): string | null {
  if (paths.length === 0) return null;
  return `The same prune also deletes the stale ${paths.length === 1 ? "reference" : "references"} ${paths.join(", ")}.`;
}

export const previewFailedNote = (error: string): string => `What the removal deletes could not be listed: ${error}`;

export function removalBannerText(worktree: WorktreeRecord, preview: RemovalPreview): RemovalBannerText {
  if (worktree.stale) {
    return {
      question: `Delete the stale worktree reference for ${worktree.branch || worktree.name}? Its folder is already missing.`,
      confirmLabel: "Delete stale reference",
      note: otherPrunableNote(preview.otherPrunableWorktrees),
      offerBranchDeletion: false,
    };
  }
  return {
    question: `Remove worktree ${worktree.name}? This removes the worktree folder from disk.`,
    confirmLabel: "Remove worktree",
    note: ignoredFilesNote(preview.ignoredFileCount, preview.ignoredFiles),
    offerBranchDeletion: Boolean(worktree.branch && worktree.sourceBranch),
  };
}

export const mergeBackLabel = (source: string): string => `Merge back into ${source}`;

export const mergeBackQuestion = (worktreeBranch: string, source: string): string =>
  `Merge ${worktreeBranch} back into ${source}?\n\nThis runs the merge in the worktree where ${source} is checked out, then switches Vellumark to that worktree.`;

export const mergeBackDirtyRefusal = (source: string): string =>
  `Merge back requires a clean ${source} worktree. Commit, stash, or discard local changes there first.`;

export const mergedBackMessage = (worktreeBranch: string, source: string): string => `Merged ${worktreeBranch} into ${source}.`;

export const DETACHED_NOTE = "The worktree will use a detached HEAD at this commit.";
export const LOCKED_BRANCH_LABEL = "Create a new branch (the selected branch is already checked out)";
