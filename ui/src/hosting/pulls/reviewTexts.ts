// The texts of review verdicts and of the review cell's popover.
import type { PullRequestListItem } from "./pullRequestRecords";

const VERDICT_LABELS: Readonly<Record<string, string>> = {
  APPROVED: "Approved",
  CHANGES_REQUESTED: "Changes requested",
  REVIEW_REQUIRED: "Review required",
  PENDING: "Review requested",
  COMMENTED: "Commented",
  DISMISSED: "Dismissed",
};

export const verdictLabel = (verdict: string) => VERDICT_LABELS[verdict] ?? verdict;

export const approvalsText = (item: Pick<PullRequestListItem, "approvalCount">) => `Approvals: ${item.approvalCount ?? "—"}`;

export function latestReviewText(item: Pick<PullRequestListItem, "lastReviewAt" | "lastReviewVerdict">, formatDate: (time: string) => string): string | null {
  if (!item.lastReviewAt) return null;
  return `Latest review: ${item.lastReviewVerdict ? verdictLabel(item.lastReviewVerdict) : "Submitted"} · ${formatDate(item.lastReviewAt)}`;
}

export function headSinceReviewText(updatedSinceReview: boolean | null): string | null {
  if (updatedSinceReview === null) return null;
  return updatedSinceReview
    ? "The PR head differs from the commit covered by the latest review. This includes new commits and rebases; it does not imply the requested changes were resolved."
    : "No changes to the PR head since the latest review.";
}
