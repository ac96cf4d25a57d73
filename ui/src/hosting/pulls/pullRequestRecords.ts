// The pull-request records the table reads: the generated ones, and the JSON forms of the
// comparison and linked-ticket answers.
export type {
  MergedCommitRecord,
  MergedPullRequest,
  MergedPullRequestsPage,
  PullRequestInboxPage,
  PullRequestLabel,
  PullRequestListItem,
  PullRequestReviewer,
} from "../../ipc/generated/commandResults";
export type { HostingPrComparisonRequest } from "../../ipc/generated/commandArguments";

export interface PullRequestComparison {
  repository: string;
  number: number;
  behindBy: number | null;
  unresolvedCommentCount: number | null;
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

