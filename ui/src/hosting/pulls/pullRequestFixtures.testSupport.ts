// A pull request of the inbox with only what a case changes.
import type { MergedPullRequest, PullRequestListItem } from "./pullRequestRecords";

export function pull(overrides: Partial<PullRequestListItem> = {}): PullRequestListItem {
  const number = overrides.number ?? 1;
  const repository = overrides.repository ?? "octo/hello";
  return {
    repository,
    number,
    title: "Fix the parser",
    bodyText: "",
    url: `https://github.com/${repository}/pull/${number}`,
    state: "OPEN",
    draft: false,
    author: "mona",
    createdAt: "2026-05-01T10:00:00Z",
    updatedAt: "2026-05-01T11:00:00Z",
    closedAt: null,
    additions: 1,
    deletions: 1,
    checks: null,
    mergeable: "UNKNOWN",
    baseRefName: "main",
    headSha: "a".repeat(40),
    reviewDecision: null,
    approvalCount: 0,
    changesRequestedCount: 0,
    reviewers: [],
    reviewersComplete: true,
    linkedIssueCount: 0,
    updatedSinceReview: null,
    lastReviewAt: null,
    lastReviewVerdict: null,
    labels: [],
    assignees: [],
    assignedToViewer: false,
    reviewRequestedFromViewer: false,
    createdByViewer: false,
    involvedViewer: false,
    ...overrides,
  };
}

export function merged(number: number, mergedAt: string, headSha = "b".repeat(40)): MergedPullRequest {
  return {
    provider: "github",
    number,
    title: `Merged ${number}`,
    state: "merged",
    draft: false,
    author: "mona",
    branch: `topic-${number}`,
    targetBranchName: "main",
    headSha,
    createdAt: "2026-04-01T00:00:00Z",
    url: `https://github.com/octo/hello/pull/${number}`,
    merged: { sha: "c".repeat(40), mergedAt, sourceRepository: "octo/hello", repository: "octo/hello" },
  };
}
