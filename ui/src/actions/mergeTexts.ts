// What fast-forward and merge say: the fast-forward's notices, confirmation and message, the
// merge's result messages, and every text of the merge preview pane.
import type { FastForwardPlan, MergePlan } from "./mergeRecords";
import { commitPreview, counted, fileSummary, id7, paragraphs, pathPreview } from "./previews";

export function fastForwardDirtyNotice(dirtyPaths: readonly string[]): string {
  return paragraphs("Fast-forward requires a clean working tree.", ["Commit or stash these paths first:", ...pathPreview(dirtyPaths)]);
}

export function fastForwardImpossibleNotice(plan: FastForwardPlan, label: string): string {
  return paragraphs(
    `${plan.branch} cannot fast-forward to ${label} (${id7(plan.target)}).`,
    "Fast-forward is only possible when the selected commit contains the current branch tip.",
  );
}

export function fastForwardConfirmation(plan: FastForwardPlan, label: string): string {
  return paragraphs(
    `Fast-forward ${plan.branch} to ${label} (${id7(plan.target)})?`,
    plan.subject,
    [`${counted(plan.commitCount, "commit")} will be added to ${plan.branch}:`, ...commitPreview(plan.commits, plan.commitCount)],
    [fileSummary(plan.fileCount, plan.additions, plan.deletions), ...pathPreview(plan.files.map((file) => file.path), undefined, plan.fileCount)],
  );
}

export const fastForwardMessage = (branch: string, label: string, result: string): string =>
  `Fast-forwarded ${branch} to ${label} (${id7(result)}).`;

/** The message after a merge into what HEAD stands on, by the state it left the repository in. */
export function mergeMessage(branch: string, repositoryState: string): string {
  if (repositoryState === "merge") return `Merge started for ${branch}; resolve conflicts to continue.`;
  if (repositoryState === "rebase") return `Rebase started for ${branch}; resolve conflicts to continue.`;
  return `Merged ${branch}.`;
}

export const mergeIntoBranchMessage = (source: string, destination: string): string => `Merged ${source} into ${destination}.`;

/** The label a missing destination (the checked-out branch) is shown with. */
export const CURRENT_BRANCH = "current branch";

/**
 * What the pane shows: the source's label, the destination when merging into another branch, and
 * the name of the branch checked out when the plan was made (null when HEAD is detached).
 */
export interface MergePreview {
  path: string;
  branch: string;
  destination: string | null;
  checkedOut?: string | null;
  plan: MergePlan;
}

export const PREVIEW_TITLE = "Preview merge";

// A merge into the checked-out branch names that branch; "current branch" is left for a detached HEAD.
export const previewHeading = (preview: MergePreview): string =>
  `${preview.branch} into ${preview.destination ?? preview.checkedOut ?? CURRENT_BRANCH}`;

export function previewDescription(preview: MergePreview): string {
  const { branch, destination } = preview;
  if (destination === null) {
    switch (preview.plan.kind) {
      case "alreadyUpToDate":
        return `Current branch already contains ${branch}.`;
      case "fastForward":
        return `Current branch can fast-forward to ${branch}. No merge commit is needed.`;
      case "mergeCommit":
        return `Merging ${branch} would create a merge commit.`;
      case "conflict":
        return `Merging ${branch} is expected to stop for conflict resolution.`;
    }
  }
  switch (preview.plan.kind) {
    case "alreadyUpToDate":
      return `${destination} already contains ${branch}.`;
    case "fastForward":
      return `${destination} can fast-forward to ${branch}.`;
    case "mergeCommit":
      return `Merging ${branch} into ${destination} would create a merge commit.`;
    case "conflict":
      return `Merging ${branch} into ${destination} would conflict.`;
  }
}

export function previewDirtyWarning(plan: MergePlan): string | null {
  const count = plan.dirtyPaths.length;
  return count === 0 ? null : `Working tree has ${counted(count, "uncommitted path")}; merge should wait until it is clean.`;
}

/** The summary's four cells, in order. */
export function previewSummary(plan: MergePlan): [string, string][] {
  return [
    ["Incoming", counted(plan.commitCount, "commit")],
    ["Files", counted(plan.fileCount, "file")],
    ["Lines", `+${plan.additions} -${plan.deletions}`],
    ["Base", id7(plan.mergeBase)],
  ];
}

export const PREVIEW_COMMIT_LIMIT = 6;
export const PREVIEW_FILE_LIMIT = 12;

export interface PreviewButton {
  label: string;
  enabled: boolean;
  /** Shown beside the button; null when there is nothing to say. */
  reason: string | null;
}

export function previewButton(preview: MergePreview, pending: boolean): PreviewButton {
  const { plan } = preview;
  const dirty = plan.dirtyPaths.length > 0;
  const intoOther = preview.destination !== null;
  const runnable = plan.kind === "fastForward" || plan.kind === "mergeCommit" || (plan.kind === "conflict" && !intoOther);
  const label = pending ? "Merging..." : plan.kind === "fastForward" ? "Fast-forward" : plan.kind === "conflict" ? "Start merge" : "Merge branch";
  const reason = dirty
    ? "Clean the working tree before merging."
    : plan.kind === "alreadyUpToDate"
      ? "Already up to date."
      : plan.kind === "conflict" && intoOther
        ? "Check out the destination branch to resolve conflicts."
        : null;
  return { label, enabled: !dirty && runnable && !pending, reason };
}
