// What the drop and squash flows say: their refusals, confirmations and result messages.
import type { PlannedCommit } from "./actionRecords";
import { counted, id7, paragraphs } from "./previews";

export const dropDirtyRefusal = (paths: number): string =>
  `Dropping a commit requires a clean working tree. Commit, stash, or discard ${counted(paths, "path")} first.`;

export function dropConfirmation(subject: string, rewritten: number, head: string): string {
  return paragraphs(
    `Drop “${subject}”?`,
    `This removes the commit instead of creating a revert and rewrites ${counted(rewritten, "commit")} on the current branch.`,
    `Original tip: ${id7(head)}`,
    "Continue?",
  );
}

export const dropMessage = (subject: string, head: string, repositoryState: string): string =>
  repositoryState === "rebase"
    ? `Drop started; resolve conflicts to continue. Original tip: ${id7(head)}.`
    : `Dropped ${subject}. Original tip: ${id7(head)}.`;

export const SQUASH_WITHOUT_HEAD = "Cannot squash commits without a valid HEAD.";
const SQUASH_PREVIEW_LIMIT = 8;

export function squashConfirmation(selected: readonly PlannedCommit[]): string {
  const lines = selected.slice(0, SQUASH_PREVIEW_LIMIT).map((commit) => `- ${id7(commit.id)} ${commit.subject}`);
  if (selected.length > lines.length) lines.push(`- ...and ${selected.length - lines.length} more`);
  return paragraphs(
    `Squash ${selected.length} selected commits into one commit?`,
    lines,
    "The newest selected commit message becomes the new commit message. Older selected commit subjects are appended as one-line entries.",
    "This rewrites the current branch history.",
  );
}

export const squashMessage = (count: number, repositoryState: string): string =>
  repositoryState === "rebase" ? "Squash paused. Resolve conflicts, then continue or abort the rebase." : `Squashed ${count} commits.`;
