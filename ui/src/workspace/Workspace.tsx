// The repository area under the title bar, and what the shell needs of the workspace.
//
// Exports (stable):
// - <Workspace />: no props. Renders the repository view (sidebar, main pane, console) for
//   the active repository; renders nothing while no repository is active (the shell shows
//   its empty state then).
// - <RepositoryTabStrip onOpenDialog={() => void} />: the tab strip for the title bar's
//   slot; `onOpenDialog` is the "Open" (plus) button at the strip's end. Renders nothing
//   when no tab is open.
// - <WorkspaceDialogs />: no props. The clone dialog and the initialise/open-empty prompt;
//   mount it in the global dialog layer (shown with or without a repository).
// - useWorkspace(): the current WorkspaceState (see store/workspaceTransitions.ts):
//   activeRepository, tabs, recentRepositories, loading, repositoryError, cloneDialogOpen, ...
// - workspace: the store's actions, callable from anywhere:
//     workspace.bootstrap(): Promise<unknown>  call once at start; the promise settles with
//                                               the bootstrap call (for the window release)
//     workspace.chooseRepository()             "From file system": folder chooser, then open
//     workspace.openRecentRepository(path)     a recent entry
//     workspace.openRepositoryPath(path)       open any folder
//     workspace.addFromRemote()                "From remote": opens the clone dialog
//     workspace.submitClone(url, parent, name) / workspace.cancelActiveClone()
//     workspace.confirmInitialisation() / workspace.cancelInitialisation()
//     workspace.activateTab(path) / workspace.closeTab(path) / workspace.reorderTabs(source, target)
// - operationConsole.refreshOperationLog(path): read the console's log before and after an
//   action that runs git; autoFetch.manualFetchSucceeded(repository): a manual fetch that
//   succeeded lifts the automatic-fetch wait of that repository and remote set.
export { useWorkspace, workspace } from "../store/workspace";
export type { WorkspaceState } from "../store/workspaceStore";
export { RepositoryTabStrip } from "../tabs/RepositoryTabStrip";
export { WorkspaceDialogs } from "./WorkspaceDialogs";
export { Workspace } from "./WorkspaceView";
export { autoFetch, operationConsole } from "../store/repositoryControllers";
