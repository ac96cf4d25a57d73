// Entry points other views use to open the pull-request views of the active repository.
import { hostingRepositoryOfRemotes } from "../../ipc/hostingUrls";
import { workspace } from "../../store/workspace";
import { hostingViews } from "../hostingViews";
import { pullRequestPanel } from "./pullRequestPanel";

/** The create pull request form for a branch of the active repository, in the side panel. */
export function openPullRequestForm(branch: string): void {
  const repository = workspace.getState().activeRepository;
  const github = repository ? hostingRepositoryOfRemotes(repository.remotes, "github") : undefined;
  if (!repository || !github) return;
  pullRequestPanel.closeFor(repository.path);
  hostingViews.openForm({ kind: "pull-request", path: repository.path, repository: github, currentBranch: branch });
}
