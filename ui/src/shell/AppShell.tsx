// Draws the window: title bar, then the repository workspace or the empty state, then the
// overlay and dialog layers.
import { useEffect, useRef, useState } from "react";
import { inlineFailureText, showMainWindow } from "../ipc";
import { SettingsPopover } from "../settings/SettingsPopover";
import { isMacOS } from "../shortcuts/AppShortcutProvider";
import { HotkeysPopover } from "../shortcuts/HotkeysPopover";
import { SetupDialog } from "../setup/SetupDialog";
import { RepositoryTabStrip, useWorkspace, Workspace, workspace, WorkspaceDialogs } from "../workspace/Workspace";
import { activityLabel, NO_ACTIVITY, statusIndicator } from "./activity";
import { AddRepositoryDialog } from "./AddRepositoryDialog";
import { useAppSettingsContext } from "./AppSettingsProvider";
import { useAppTransientUiContext } from "./AppTransientUiProvider";
import { EmptyState } from "./EmptyState";
import { listenForLaterLaunches } from "./laterLaunch";
import { GIT_MISSING_PREFIX } from "./repositoryErrorText";
import { scheduleStartupRelease } from "./startupRelease";
import { createStartupScreenGate } from "./startupScreen";
import { TitleBar } from "./TitleBar";
import { SyncTitleBarActions } from "../sync/SyncTitleBarActions";
import { PullRequestTabButton, PullRequestTabView } from "../hosting/pulls/PullRequestTab";
import { pullRequestTables, usePullRequestTables } from "../hosting/pulls/pullRequestTables";
import { ToastStack } from "./ToastStack";
import { BackgroundFailureBadge } from "../refresh/BackgroundFailureBadge";
import { openDialogVisible } from "./transientUi";
import { useAgentWorkspace } from "../agents/workspace/AgentWorkspaceProvider";
import { AgentTitleBarButton } from "../agents/column/AgentTitleBarButton";
import { WindowAgentColumn } from "../agents/column/WindowAgentColumn";
import { AppAboutDialog } from "../about/AppAboutDialog";
import { ActionDialog } from "../actions/ActionDialog";
import { windowDialogs } from "../common/dialog/windowDialogs";
import { useAppUpdaterContext } from "../updates/AppUpdaterProvider";
import "./shell.css";

export function AppShell() {
  const settings = useAppSettingsContext();
  const { ui, dispatch } = useAppTransientUiContext();
  const state = useWorkspace();
  const pullRequestTab = usePullRequestTables().tab;
  const agents = useAgentWorkspace();
  const { updater } = useAppUpdaterContext();
  const [releaseError, setReleaseError] = useState<string | null>(null);

  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    scheduleStartupRelease(workspace.bootstrap(), () => {
      showMainWindow().catch((failure) => setReleaseError(inlineFailureText(failure)));
    });
  }, []);

  // A path handed over by a later launch opens as the Open dialog's choice would, and that
  // dialog (the start screen's among them) gives way to it.
  useEffect(
    () =>
      listenForLaterLaunches(async (path) => {
        dispatch({ type: "close-open-dialog" });
        await workspace.openRepositoryPath(path);
      }),
    [dispatch],
  );

  const repositoryError = state.repositoryError ?? releaseError;
  const gate = useRef(createStartupScreenGate());
  useEffect(() => {
    const open = gate.current({
      repositoryLoading: state.loading,
      startupSetupPending: ui.startupSetupPending,
      setupOpen: ui.setupOpen,
      settingsOpen: ui.settingsOpen,
      hasActiveRepository: state.activeRepository !== null,
      pullRequestTabActive: pullRequestTab.active,
      // A failed open of the command line's path shows its own message or question instead.
      repositoryError: repositoryError ?? state.openFailure,
    });
    if (open) dispatch({ type: "open-open-dialog" });
  }, [state.loading, state.activeRepository, pullRequestTab.active, ui.startupSetupPending, ui.setupOpen, ui.settingsOpen, repositoryError, state.openFailure, dispatch]);

  const activity = activityLabel({
    ...NO_ACTIVITY,
    commandPending: state.command.pending,
    loadingRepository: state.loading,
  });
  const hasRepository = state.activeRepository !== null;
  const os = settings.platform.os;
  const openDialog = () => dispatch({ type: "open-open-dialog" });
  const closeOpenDialog = () => dispatch({ type: "close-open-dialog" });

  return (
    <div className={`app ${hasRepository ? "app-repository" : "app-empty"}`}>
      <TitleBar
        inShell={settings.inShell}
        showWindowControls={os === "linux" || os === "windows"}
        status={statusIndicator(activity, repositoryError ?? state.openFailure)}
        tabStrip={
          // A repository tab's click leaves the pull-request tab.
          <div
            className="titlebar-tab-strips"
            onClickCapture={(event) => {
              if ((event.target as HTMLElement).closest("[data-tab-path]")) pullRequestTables.leaveTab();
            }}
          >
            <RepositoryTabStrip onOpenDialog={openDialog} />
            <PullRequestTabButton />
          </div>
        }
        actions={
          hasRepository ? (
            <>
              <BackgroundFailureBadge />
              <SyncTitleBarActions />
              <AgentTitleBarButton workspace={agents} />
            </>
          ) : undefined
        }
        settingsOpen={ui.settingsOpen}
        onToggleSettings={() => dispatch({ type: "toggle-settings" })}
        shortcutsOpen={ui.shortcutsOpen}
        onToggleShortcuts={hasRepository ? () => dispatch({ type: "toggle-shortcuts" }) : undefined}
      />
      {pullRequestTab.active && <PullRequestTabView />}
      <div className="app-view" hidden={pullRequestTab.active}>
        {hasRepository ? <Workspace /> : <EmptyState
            error={repositoryError}
            cause={state.repositoryErrorCause}
            loading={state.loading}
            recent={state.recentRepositories}
            onAddRepository={openDialog}
            onFromFileSystem={() => void workspace.chooseRepository()}
            onFromRemote={() => workspace.addFromRemote()}
            onOpenRecent={(path) => void workspace.openRecentRepository(path)}
            onLocate={() => void workspace.chooseRepository()}
          />}
      </div>
      {hasRepository && !pullRequestTab.active && <WindowAgentColumn workspace={agents} />}
      {hasRepository && (
        <ToastStack
          error={state.command.error ?? releaseError}
          details={state.command.error === null ? null : state.command.errorDetails}
          waysOut={state.command.error === null ? [] : state.command.errorWaysOut}
          message={state.command.message}
          onDismiss={() => {
            setReleaseError(null);
            workspace.clearFeedback();
          }}
        />
      )}
      <WorkspaceDialogs />
      {openDialogVisible(ui) && (
        <AddRepositoryDialog
          recent={state.recentRepositories}
          loading={state.loading}
          onClose={closeOpenDialog}
          onOpenRecent={(path) => {
            closeOpenDialog();
            void workspace.openRecentRepository(path);
          }}
          onFromFileSystem={() => {
            closeOpenDialog();
            void workspace.chooseRepository();
          }}
          onFromRemote={() => {
            closeOpenDialog();
            workspace.addFromRemote();
          }}
          onPullRequests={() => {
            closeOpenDialog();
            pullRequestTables.openTab();
          }}
        />
      )}
      {ui.setupOpen && (
        <SetupDialog
          onGitDetected={() => {
            if (workspace.getState().repositoryError?.startsWith(GIT_MISSING_PREFIX)) workspace.clearRepositoryError();
          }}
        />
      )}
      {ui.shortcutsOpen && <HotkeysPopover macOS={isMacOS(os)} onClose={() => dispatch({ type: "close-shortcuts" })} />}
      {ui.settingsOpen && (
        <SettingsPopover
          section={ui.settingsSection}
          repositoryOpen={hasRepository}
          onSection={(section) => dispatch({ type: "select-settings-section", section })}
          onClose={() => dispatch({ type: "close-settings" })}
        />
      )}
      {ui.aboutOpen && <AppAboutDialog installId={updater.installId} onClose={() => dispatch({ type: "close-about" })} />}
      {/* Over every other layer: whatever asked waits on the answer. */}
      <ActionDialog queue={windowDialogs} />
    </div>
  );
}
