// The records of one pull request's details, files and creation, as the backend writes them. Commands whose records the contract does
// not describe yet resolve with unknown; the views read them through these types in one place.
import type { HostingPullRequestSummary } from "../hostingRecords";
import type { PatchLine } from "../../ipc/generated/commandResults";
import type { PullRequestReviewer } from "./pullRequestRecords";

export interface ReviewComment {
  author: string;
  body: string;
  url: string;
}

export interface ReviewThread {
  id: string;
  path: string;
  line: number | null;
  outdated: boolean;
  side: string;
  comments: ReviewComment[];
  complete: boolean;
}

export interface PullRequestDetails {
  title: string;
  body: string;
  headSha: string;
  headBranch: string;
  baseBranch: string;
  state: string;
  draft: boolean;
  checks: string | null;
  mergeable: string;
  reviewDecision: string | null;
  updatedSinceReview: boolean | null;
  lastReviewAt: string | null;
  behindBy: number | null;
  reviewers: PullRequestReviewer[];
  reviewersComplete: boolean;
  threads: ReviewThread[];
  threadsComplete: boolean;
}

export interface PullRequestFile {
  path: string;
  oldPath: string | null;
  status: string;
  additions: number;
  deletions: number;
  lines: PatchLine[];
  patchAvailable: boolean;
  patchComplete: boolean;
  unavailableReason: string | null;
}

export interface PullRequestFilesPage {
  headSha: string;
  baseSha: string;
  files: PullRequestFile[];
  totalCount: number;
  complete: boolean;
}

export interface PullRequestCreationOptions {
  defaultBranch: string;
  branches: string[];
  branchesComplete: boolean;
  openPullRequests: HostingPullRequestSummary[];
  pullRequestsComplete: boolean;
}

export interface CreatedPullRequest {
  number: number | null;
  url: string;
  created: boolean;
  verified: boolean;
}
