// A repository's pull-request table over its graph pane, opened from the sidebar.
import { GlobalPullRequestsWorkspace } from "./GlobalPullRequestsWorkspace";
import { pullRequestPanel } from "./pullRequestPanel";
import { pullRequestTables, usePullRequestTables } from "./pullRequestTables";

export function RepositoryPullRequestsView({ path }: { path: string }) {
  const table = usePullRequestTables().repository;
  if (table?.path !== path) return null;
  const close = () => {
    pullRequestPanel.closeFor(path);
    pullRequestTables.closeRepository();
  };
  return (
    <div className="repository-pull-requests">
      <GlobalPullRequestsWorkspace key={table.repository} owner={path} repository={table.repository} onClose={close} />
    </div>
  );
}
