// The texts of the worktree actions: the removal banner, the merge back and the dialog's notes.
import type { WorktreeRecord } from "../repository/types";

export interface RemovalBannerText {
  question: string;
  confirmLabel: string;
  /** The ignored files git deletes with the folder without asking; null when there are none. */
  ignoredNote: string | null;
  /** "Delete branch too…" is offered: a branch made for the worktree from a recorded source. */
  offerBranchDeletion: boolean;
}

/** How many ignored paths the banner names before it says how many more there are. */
export const IGNORED_PATHS_SHOWN = 5;

export function ignoredFilesNote(files: readonly string[]): string | null {
  if (files.length === 0) return null;
  const shown = files.slice(0, IGNORED_PATHS_SHOWN).join(", ");
  const more = files.length > IGNORED_PATHS_SHOWN ? `, and ${files.length - IGNORED_PATHS_SHOWN} more` : "";
  const count = files.length === 1 ? "1 ignored file" : `${files.length} ignored files`;
  return `${count} will be deleted with the folder: ${shown}${more}.`;
}

export function removalBannerText(worktree: WorktreeRecord, ignoredFiles: readonly string[]): RemovalBannerText {
  if (worktree.stale) {
    return {
      question: `Delete the stale worktree reference for ${worktree.branch || worktree.name}? Its folder is already missing.`,
      confirmLabel: "Delete stale reference",
      ignoredNote: null,
      offerBranchDeletion: false,
    };
  }
  return {
    question: `Remove worktree ${worktree.name}? This removes the worktree folder from disk.`,
    confirmLabel: "Remove worktree",
    ignoredNote: ignoredFilesNote(ignoredFiles),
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
