// The pull-request records the table reads, as the backend describes them.
export type {
  LinkedTicket,
  LinkedTicketsPage,
  MergedCommitRecord,
  MergedPullRequest,
  MergedPullRequestsPage,
  PullRequestComparison,
  PullRequestInboxPage,
  PullRequestLabel,
  PullRequestListItem,
  PullRequestReviewer,
} from "../../ipc/generated/commandResults";
export type { HostingPrComparisonRequest } from "../../ipc/generated/commandArguments";
