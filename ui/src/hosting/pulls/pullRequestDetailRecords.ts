// The records of one pull request's details, files and creation, as the backend writes them.
export type {
  CreatedPullRequest,
  PullRequestCreationOptions,
  PullRequestDetails,
  PullRequestFile,
  PullRequestFilesPage,
  ReviewComment,
  ReviewThread,
} from "../../ipc/generated/commandResults";
