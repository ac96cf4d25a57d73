// The repository view: sidebar, the history pane and the console.
import { useEffect, useRef, useState, type CSSProperties, type PointerEvent } from "react";
import {
  COLLAPSED_SIDEBAR_WIDTH,
  onPreferenceChange,
  PREFERENCE_KEYS,
  readPanelLayout,
  writePanelLayout,
  type PanelLayout,
} from "../preferences/preferences";
import { ActionLayer } from "../actions/ActionLayer";
import { sidebarLayoutForDrag } from "./sidebarSplitter";
import { RepositoryConsole } from "../console/RepositoryConsole";
import { HistoryPane } from "../history/HistoryPane";
import { RepositorySidebar } from "../sidebar/RepositorySidebar";
import { startRecoveryFollower } from "../recovery/recoveryController";
import { operationConsole, startRepositoryControllers, useOperationConsole } from "../store/repositoryControllers";
import { useWorkspace } from "../store/workspace";
import { WorktreeDialogLayer } from "../worktrees/CreateWorktreeDialog";
import { installWorktreeActions, useWorktreeActions } from "../worktrees/worktreeController";
import { installHostingRefresher } from "../hosting/hostingService";
import { useHostingViews } from "../hosting/hostingViews";
import { RunDetailsView } from "../hosting/RunDetailsView";
import { HostingFormPanel } from "../hosting/HostingFormPanel";
import { PullRequestPanelSlot } from "../hosting/pulls/PullRequestPanelSlot";
import "../hosting/pulls/pullRequests.css";
import { useGithubCliAvailable } from "../setup/githubCliAvailability";
import { RepositoryPullRequestsView } from "../hosting/pulls/RepositoryPullRequestsView";
import { usePullRequestTables } from "../hosting/pulls/pullRequestTables";
import "./workspace.css";
import { TOGGLE_SIDEBAR_EVENT } from "../shell/windowEvents";

export function Workspace() {
  const state = useWorkspace();
  useEffect(() => startRepositoryControllers(), []);
  useEffect(() => startRecoveryFollower(), []);
  useEffect(() => installWorktreeActions(), []);
  useEffect(() => installHostingRefresher(), []);
  const [panels, setPanels] = useState(readPanelLayout);
  useEffect(
    () =>
      onPreferenceChange((key) => {
        if (key === PREFERENCE_KEYS.panelLayout) setPanels(readPanelLayout());
      }),
    [],
  );
  useEffect(() => {
    const toggle = () => {
      const layout = readPanelLayout();
      writePanelLayout({ ...layout, sidebarCollapsed: !layout.sidebarCollapsed });
    };
    window.addEventListener(TOGGLE_SIDEBAR_EVENT, toggle);
    return () => window.removeEventListener(TOGGLE_SIDEBAR_EVENT, toggle);
  }, []);
  const hostingView = useHostingViews();
  const githubCliAvailable = useGithubCliAvailable();
  const pullRequestTable = usePullRequestTables().repository;
  const worktreeDialogOpen = useWorktreeActions().dialog !== null;
  const repository = state.activeRepository;
  if (!repository) return null;
  const runDetails = githubCliAvailable && hostingView.runDetails?.path === repository.path ? hostingView.runDetails : null;
  const form = githubCliAvailable && hostingView.form?.path === repository.path ? hostingView.form : null;
  const sidebarWidth = panels.sidebarCollapsed ? COLLAPSED_SIDEBAR_WIDTH : panels.sidebarWidth;
  return (
    <div className="repository-workspace" style={{ "--sidebar-width": `${sidebarWidth}px` } as CSSProperties}>
      <RepositorySidebar repository={repository} />
      <SidebarSplitter layout={panels} />
      <main className="repository-main" aria-label={repository.name}>
        {/* A dialog that shows the error itself keeps it from being said twice. */}
        {state.repositoryError && !worktreeDialogOpen && !state.cloneDialogOpen && (
          <div className="workspace-banner error" role="alert">
            {state.repositoryError}
          </div>
        )}
        <div className="pull-request-host">
          <div className="pull-request-host-main">
            {runDetails && (
              <div className="hosting-main">
                <RunDetailsView key={`${runDetails.repository}#${runDetails.runId}`} request={runDetails} />
                {form && <HostingFormPanel request={form} side={hostingView.formSide} />}
              </div>
            )}
            {githubCliAvailable && !runDetails && <RepositoryPullRequestsView path={repository.path} />}
            <div className="history-pane-slot" hidden={runDetails !== null || (githubCliAvailable && pullRequestTable?.path === repository.path)}>
              <HistoryPane key={repository.path} repository={repository} />
            </div>
          </div>
          {githubCliAvailable && <PullRequestPanelSlot owner={repository.path} />}
        </div>
        <LongOperationNotice />
      </main>
      <RepositoryConsole hasRepository />
      <ActionLayer />
      <WorktreeDialogLayer />
    </div>
  );
}


function SidebarSplitter({ layout }: { layout: PanelLayout }) {
  const drag = useRef<{ startX: number; startWidth: number; start: PanelLayout } | null>(null);
  useEffect(() => {
    const end = () => {
      drag.current = null;
    };
    window.addEventListener("blur", end);
    return () => window.removeEventListener("blur", end);
  }, []);
  const onDown = (event: PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    try {
      event.currentTarget.setPointerCapture(event.pointerId);
    } catch {
      // Moves over the splitter still resize without capture.
    }
    const startWidth = layout.sidebarCollapsed ? COLLAPSED_SIDEBAR_WIDTH : layout.sidebarWidth;
    drag.current = { startX: event.clientX, startWidth, start: layout };
  };
  const onMove = (event: PointerEvent<HTMLDivElement>) => {
    const current = drag.current;
    if (!current) return;
    writePanelLayout(sidebarLayoutForDrag(current.start, current.startWidth, event.clientX - current.startX));
  };
  const onEnd = () => {
    drag.current = null;
  };
  return (
    <div className="sidebar-splitter" role="separator" aria-orientation="vertical" aria-label="Resize sidebar" onPointerDown={onDown} onPointerMove={onMove} onPointerUp={onEnd} onPointerCancel={onEnd}>
      <button
        type="button"
        className="sidebar-edge-button"
        aria-label={layout.sidebarCollapsed ? "Expand navigation sidebar" : "Collapse navigation sidebar"}
        title={layout.sidebarCollapsed ? "Expand navigation sidebar" : "Collapse navigation sidebar"}
        onPointerDown={(event) => event.stopPropagation()}
        onClick={() => writePanelLayout({ ...layout, sidebarCollapsed: !layout.sidebarCollapsed })}
      >
        {layout.sidebarCollapsed ? "›" : "‹"}
      </button>
    </div>
  );
}

function LongOperationNotice() {
  const state = useOperationConsole();
  if (state.notice === null) return null;
  return (
    <div className="long-operation-notice" role="status">
      <span>Git operation taking longer than expected.</span>
      {!state.open && (
        <button type="button" className="secondary" onClick={() => operationConsole.setOpen(true)}>
          Click here to open logs
        </button>
      )}
      <button type="button" className="icon-button small" aria-label="Dismiss" title="Dismiss" onClick={() => operationConsole.dismissNotice()}>
        ×
      </button>
    </div>
  );
}
