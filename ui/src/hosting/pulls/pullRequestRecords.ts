// The pull-request records the table reads, in their JSON forms.
export interface PullRequestReviewer {
  name: string;
  verdict: string;
}

export interface PullRequestLabel {
  name: string;
  color: string;
}

export interface PullRequestListItem {
  repository: string;
  number: number;
  title: string;
  bodyText: string;
  url: string;
  state: string;
  draft: boolean;
  author: string;
  createdAt: string;
  updatedAt: string;
  closedAt: string | null;
  additions: number;
  deletions: number;
  checks: string | null;
  mergeable: string;
  baseRefName: string;
  headSha: string;
  reviewDecision: string | null;
  approvalCount: number | null;
  changesRequestedCount: number | null;
  reviewers: PullRequestReviewer[];
  reviewersComplete: boolean;
  linkedIssueCount: number | null;
  updatedSinceReview: boolean | null;
  lastReviewAt: string | null;
  lastReviewVerdict: string | null;
  labels: PullRequestLabel[];
  assignees: string[];
  assignedToViewer: boolean;
  reviewRequestedFromViewer: boolean;
  createdByViewer: boolean;
  involvedViewer: boolean;
}

export interface PullRequestInboxPage {
  viewer: string;
  organizations: string[];
  pullRequests: PullRequestListItem[];
  hasNextPage: boolean;
  endCursor: string | null;
}

export interface PullRequestComparison {
  repository: string;
  number: number;
  behindBy: number | null;
  unresolvedCommentCount: number | null;
}

export interface HostingPrComparisonRequest {
  repository: string;
  number: number;
  baseRefName: string;
  headSha: string;
}

export interface LinkedTicket {
  provider: string;
  key: string;
  title: string;
  state: string;
  url: string;
}

export interface LinkedTicketsPage {
  tickets: LinkedTicket[];
  complete: boolean;
}

export interface MergedCommitRecord {
  sha: string;
  mergedAt: string;
  sourceRepository: string | null;
  repository: string;
}

export interface MergedPullRequest {
  provider: "github";
  number: number;
  title: string;
  state: string;
  draft: boolean;
  author: string;
  branch: string;
  targetBranchName: string;
  headSha: string;
  createdAt: string;
  url: string;
  merged: MergedCommitRecord[];
}

export interface MergedPullRequestsPage {
  pullRequests: MergedPullRequest[];
  complete: boolean;
  nextCursor: string | null;
  recordsComplete: boolean;
}
