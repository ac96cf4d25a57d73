// The pull-request tab in the title bar's strip, and the view it shows.
import { Icon } from "../../common/icons";
import { GlobalPullRequestsWorkspace } from "./GlobalPullRequestsWorkspace";
import { PULL_REQUEST_TAB_OWNER, pullRequestPanel } from "./pullRequestPanel";
import { PullRequestPanelSlot } from "./PullRequestPanelSlot";
import { pullRequestTables, usePullRequestTables } from "./pullRequestTables";

export function PullRequestTabButton() {
  const { tab } = usePullRequestTables();
  if (!tab.open) return null;
  return (
    <div className={`repository-tab pull-request-tab${tab.active ? " active" : ""}`} role="tab" aria-selected={tab.active} data-pull-request-tab onClick={() => pullRequestTables.activateTab()}>
      <Icon name="pullRequests" />
      <span className="repository-tab-label">Pull requests</span>
      <button
        type="button"
        className="repository-tab-close"
        aria-label="Close Pull requests"
        title="Close Pull requests"
        onClick={(event) => {
          event.stopPropagation();
          pullRequestPanel.closeFor(PULL_REQUEST_TAB_OWNER);
          pullRequestTables.closeTab();
        }}
      >
        <Icon name="close" />
      </button>
    </div>
  );
}

export function PullRequestTabView() {
  return (
    <div className="pull-request-tab-view pull-request-host">
      <div className="pull-request-host-main">
        <GlobalPullRequestsWorkspace owner={PULL_REQUEST_TAB_OWNER} repository={null} />
      </div>
      <PullRequestPanelSlot owner={PULL_REQUEST_TAB_OWNER} />
    </div>
  );
}
