// The workspace's state and the pure steps that change it: each takes the model as it is and
// what happened, and gives the next model. The store (workspaceStore.ts) runs the commands,
// saves the session, writes the preferences and keeps the timers around them.
import { isNotRepositoryError } from "../ipc/errors";
import type {
  LaunchFailure,
  OpenedRepositoryState,
  RecentRepository,
  RepositoryBootstrapState,
  RepositorySnapshot,
  WorkingTreeStatusEntry,
} from "../repository/types";
import { closeTabRule, reorderTabs, upsertTab } from "../tabs/tabRules";
import { INITIAL_INVALIDATION, type InvalidationVersions } from "./invalidation";
import { INITIAL_SELECTION, type RepositorySelection } from "./selection";
import { headStateKey, snapshotKey } from "./snapshotKeys";
import { INITIAL_VIEW, restoreView, takeView, type CachedView, type RepositoryViewSnapshot } from "./viewCache";

export type InitialisationPrompt =
  | { kind: "openEmpty"; path: string; result: OpenedRepositoryState }
  | { kind: "initialize"; path: string };

export interface CommandState {
  pending: boolean;
  error: string | null;
  message: string | null;
  /** The branch a pull or push runs for, so its badge shows it busy. */
  syncOperation: SyncOperation | null;
}

export interface SyncOperation {
  branch: string;
  operation: "pull" | "push";
}

export interface WorkspaceState {
  loading: boolean;
  bootstrapped: boolean;
  activeRepository: RepositorySnapshot | null;
  tabs: readonly RepositorySnapshot[];
  recentRepositories: readonly RecentRepository[];
  dirtyPaths: ReadonlySet<string>;
  invalidation: InvalidationVersions;
  initialisationPrompt: InitialisationPrompt | null;
  activeCloneTarget: { parent: string; directoryName: string } | null;
  cloneDialogOpen: boolean;
  repositoryError: string | null;
  /** The last open that failed (its message), until the next open starts: the status shows it. */
  openFailure: string | null;
  command: CommandState;
  selection: RepositorySelection;
  view: RepositoryViewSnapshot;
  tabNames: Readonly<Record<string, string>>;
  lockedTabs: readonly string[];
}

/** The views kept for repositories while another tab is in front, and whose view is shown. */
export interface ViewCache {
  entries: ReadonlyMap<string, CachedView>;
  activePath: string | null;
  /**
   * The shown view's latest reference and stash answers, kept with it when it is left. Held
   * apart from the shown state since nothing draws from them: recording them redraws nothing.
   */
  shownLists?: ShownLists;
}

export type ShownLists = Partial<Pick<RepositoryViewSnapshot, "referenceQuery" | "stashes">>;

export interface WorkspaceModel {
  state: WorkspaceState;
  views: ViewCache;
}

/** What taking and restoring a view needs to know of the moment. */
export interface ViewClock {
  now: number;
  filter: string;
}

export function initialModel(tabNames: Readonly<Record<string, string>>, lockedTabs: readonly string[]): WorkspaceModel {
  return {
    state: {
      loading: true,
      bootstrapped: false,
      activeRepository: null,
      tabs: [],
      recentRepositories: [],
      dirtyPaths: new Set(),
      invalidation: INITIAL_INVALIDATION,
      initialisationPrompt: null,
      activeCloneTarget: null,
      cloneDialogOpen: false,
      repositoryError: null,
      openFailure: null,
      command: { pending: false, error: null, message: null, syncOperation: null },
      selection: INITIAL_SELECTION,
      view: INITIAL_VIEW,
      tabNames,
      lockedTabs,
    },
    views: { entries: new Map(), activePath: null, shownLists: {} },
  };
}

export function patched(model: WorkspaceModel, patch: Partial<WorkspaceState>): WorkspaceModel {
  return { ...model, state: { ...model.state, ...patch } };
}

// The shown view is kept under the path whose view it is (nothing when none is).
function keptView(model: WorkspaceModel, clock: ViewClock): ViewCache {
  const path = model.views.activePath;
  if (!path) return model.views;
  const entries = new Map(model.views.entries);
  const view = takeView({ ...model.state.view, ...model.views.shownLists, selection: model.state.selection }, clock.filter);
  entries.set(path, { view, takenAt: clock.now });
  return { ...model.views, entries };
}

function shownView(model: WorkspaceModel, views: ViewCache, path: string, clock: ViewClock): WorkspaceModel {
  const view = restoreView(views.entries.get(path)?.view, { filter: clock.filter, whitespace: "show", contextLines: 3 });
  return { views: { ...views, activePath: path, shownLists: {} }, state: { ...model.state, view, selection: view.selection } };
}

/** Keeps the shown view and brings back the one of `path`. */
export function viewSwitched(model: WorkspaceModel, path: string, clock: ViewClock): WorkspaceModel {
  return shownView(model, keptView(model, clock), path, clock);
}

export function viewStored(model: WorkspaceModel, path: string, view: RepositoryViewSnapshot, now: number): WorkspaceModel {
  const entries = new Map(model.views.entries);
  entries.set(path, { view, takenAt: now });
  return { ...model, views: { ...model.views, entries } };
}

export function bootstrapArrived(model: WorkspaceModel, result: RepositoryBootstrapState, clock: ViewClock): WorkspaceModel {
  const current = result.currentRepository ?? null;
  const next = current ? shownView(model, model.views, current.path, clock) : model;
  return patched(next, {
    activeRepository: current,
    tabs: result.openRepositories ?? [],
    recentRepositories: result.recentRepositories ?? [],
    ...launchFailed(result.launchFailure ?? null),
  });
}

/**
 * A path named on the command line that did not open fails as an open from the Open dialog
 * does: a folder that is no repository asks to initialise it, anything else shows its message,
 * and the status keeps the failure.
 */
function launchFailed(failure: LaunchFailure | null): Partial<WorkspaceState> {
  if (failure === null) return {};
  if (isNotRepositoryError(failure.message)) {
    return { openFailure: failure.message, initialisationPrompt: { kind: "initialize", path: failure.path } };
  }
  return { openFailure: failure.message, repositoryError: failure.message };
}

/** An opened repository becomes the active tab, with its kept view. */
export function repositoryOpened(model: WorkspaceModel, result: OpenedRepositoryState, clock: ViewClock): WorkspaceModel {
  const repository = result.currentRepository;
  const next = viewSwitched(model, repository.path, clock);
  return patched(next, {
    tabs: upsertTab(next.state.tabs, repository),
    activeRepository: repository,
    recentRepositories: result.recentRepositories ?? next.state.recentRepositories,
  });
}

/** Null when there is no such tab or it is the active one already. */
export function tabActivated(model: WorkspaceModel, path: string, clock: ViewClock): WorkspaceModel | null {
  const tab = model.state.tabs.find((candidate) => candidate.path === path);
  if (!tab || model.state.activeRepository?.path === path) return null;
  return patched(viewSwitched(model, path, clock), { activeRepository: tab });
}

/** Null for a locked tab, which never closes. */
export function tabClosed(model: WorkspaceModel, path: string, clock: ViewClock): WorkspaceModel | null {
  const state = model.state;
  if (state.lockedTabs.includes(path)) return null;
  const wasActive = state.activeRepository?.path === path;
  const views = keptView(model, clock);
  const { tabs, active } = closeTabRule(state.tabs, state.activeRepository?.path ?? null, path);
  const dirtyPaths = new Set(state.dirtyPaths);
  dirtyPaths.delete(path);
  const closed = patched({ ...model, views }, { tabs, dirtyPaths });
  if (!wasActive) return closed;
  const shown = active
    ? shownView(closed, views, active.path, clock)
    : { views: { ...views, activePath: null, shownLists: {} }, state: { ...closed.state, view: INITIAL_VIEW, selection: INITIAL_SELECTION } };
  return patched(shown, { activeRepository: active });
}

/** Null when the order stays as it was. */
export function tabsReordered(model: WorkspaceModel, sourcePath: string, targetPath: string): WorkspaceModel | null {
  const tabs = model.state.tabs;
  const next = reorderTabs(tabs, sourcePath, targetPath);
  if (next.every((tab, i) => tab === tabs[i])) return null;
  return patched(model, { tabs: next });
}

/**
 * A snapshot a read brought back for the active repository; null when it is for another one or
 * changes nothing the views show.
 */
export function snapshotApplied(model: WorkspaceModel, snapshot: RepositorySnapshot): { model: WorkspaceModel; headChanged: boolean } | null {
  const active = model.state.activeRepository;
  if (!active || active.path !== snapshot.path) return null;
  const headChanged = headStateKey(active) !== headStateKey(snapshot);
  if (!headChanged && snapshotKey(active) === snapshotKey(snapshot)) return null;
  return { model: patched(model, { activeRepository: snapshot, tabs: upsertTab(model.state.tabs, snapshot) }), headChanged };
}

/** The repository an action returned: its tab is replaced, and it is shown when active. */
export function actionRepositoryApplied(model: WorkspaceModel, snapshot: RepositorySnapshot): WorkspaceModel {
  const active = model.state.activeRepository?.path === snapshot.path ? snapshot : model.state.activeRepository;
  return patched(model, { activeRepository: active, tabs: upsertTab(model.state.tabs, snapshot) });
}

/** Answers the shown view's loaders read; ignored for any other path. */
export function shownListsRecorded(model: WorkspaceModel, path: string, lists: ShownLists): WorkspaceModel {
  if (path !== model.views.activePath) return model;
  return { ...model, views: { ...model.views, shownLists: { ...model.views.shownLists, ...lists } } };
}

/** The view as it would be kept now: the shown one for the shown path, else the kept one. */
export function currentView(model: WorkspaceModel, path: string): RepositoryViewSnapshot | undefined {
  if (path === model.views.activePath) return { ...model.state.view, ...model.views.shownLists, selection: model.state.selection };
  return model.views.entries.get(path)?.view;
}

/**
 * A snapshot background work read for a tab that is not shown: it replaces the tab when it
 * changed; null when the tab is closed, shown, or unchanged.
 */
export function backgroundTabReplaced(model: WorkspaceModel, snapshot: RepositorySnapshot): WorkspaceModel | null {
  const tab = model.state.tabs.find((candidate) => candidate.path === snapshot.path);
  if (!tab || model.state.activeRepository?.path === snapshot.path) return null;
  if (headStateKey(tab) === headStateKey(snapshot) && snapshotKey(tab) === snapshotKey(snapshot)) return null;
  return patched(model, { tabs: model.state.tabs.map((candidate) => (candidate === tab ? snapshot : candidate)) });
}

/** A working-tree status read for an open tab: the shown view keeps its entries, the tab its dirty mark. */
export function workingTreeRecorded(model: WorkspaceModel, path: string, entries: readonly WorkingTreeStatusEntry[]): WorkspaceModel {
  const state = model.state;
  if (!state.tabs.some((tab) => tab.path === path)) return model;
  let next = model;
  if (path === model.views.activePath && state.view.workingTree.entries !== entries) {
    next = patched(next, { view: { ...state.view, workingTree: { path, entries, error: null } } });
  }
  const dirty = entries.some((entry) => !entry.ignored);
  if (dirty === state.dirtyPaths.has(path)) return next;
  const dirtyPaths = new Set(state.dirtyPaths);
  if (dirty) dirtyPaths.add(path);
  else dirtyPaths.delete(path);
  return patched(next, { dirtyPaths });
}

/** What the feedback timer does after a change of the command state. */
export function feedbackTimerAfter(patch: Partial<CommandState>, command: CommandState): "keep" | "stop" | "restart" {
  if (!("error" in patch) && !("message" in patch)) return "keep";
  return command.error !== null || command.message !== null ? "restart" : "stop";
}
