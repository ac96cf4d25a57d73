// The window's model of open repositories: tabs, the active one, recent ones, the feedback of
// repository commands, and the counters that tell views to read again.
import {
  bootstrapRepositoryState,
  cancelCloneRepository,
  chooseCloneParent,
  chooseRepositoryFolder,
  cloneRepository,
  defaultCloneFolder,
  errorMessage,
  initializeRepository,
  isCancelledError,
  isNotRepositoryError,
  openRepository,
  saveRepositorySession,
} from "../ipc";
import {
  readLastCloneParent,
  readLockedRepositoryTabs,
  readRepositoryTabNames,
  writeLastCloneParent,
  writeLockedRepositoryTabs,
  writeRepositoryTabNames,
} from "../preferences/preferences";
import type {
  OpenedRepositoryState,
  RecentRepository,
  RepositoryActionResult,
  RepositoryBootstrapState,
  RepositorySnapshot,
  WorkingTreeStatusEntry,
} from "../repository/types";
import { samePath } from "../repository/types";
import { closeTabRule, reorderTabs, upsertTab } from "../tabs/tabRules";
import { initialCloneParent } from "./cloneNames";
import { INITIAL_INVALIDATION, raiseScopes, type InvalidationRequest, type InvalidationVersions } from "./invalidation";
import { INITIAL_SELECTION, transitionSelection, type RepositorySelection, type SelectionTransition } from "./selection";
import { headStateKey, isEmptyRepository, snapshotKey } from "./snapshotKeys";
import { INITIAL_VIEW, restoreView, takeView, type CachedView, type RepositoryViewSnapshot } from "./viewCache";

export const FEEDBACK_CLEAR_MS = 10_000;

export type InitialisationPrompt =
  | { kind: "openEmpty"; path: string; result: OpenedRepositoryState }
  | { kind: "initialize"; path: string };

export interface CommandState {
  pending: boolean;
  error: string | null;
  message: string | null;
  syncOperation: string | null;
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
  command: CommandState;
  selection: RepositorySelection;
  view: RepositoryViewSnapshot;
  tabNames: Readonly<Record<string, string>>;
  lockedTabs: readonly string[];
}

function initialState(): WorkspaceState {
  return {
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
    command: { pending: false, error: null, message: null, syncOperation: null },
    selection: INITIAL_SELECTION,
    view: INITIAL_VIEW,
    tabNames: readRepositoryTabNames(),
    lockedTabs: readLockedRepositoryTabs(),
  };
}

export interface WorkspaceStoreOptions {
  now?: () => number;
  setTimer?: (callback: () => void, ms: number) => unknown;
  clearTimer?: (handle: unknown) => void;
}

export type WorkspaceStore = ReturnType<typeof createWorkspaceStore>;

export function createWorkspaceStore(options: WorkspaceStoreOptions = {}) {
  const now = options.now ?? (() => Date.now());
  const setTimer = options.setTimer ?? ((callback, ms) => setTimeout(callback, ms));
  const clearTimer = options.clearTimer ?? ((handle) => clearTimeout(handle as ReturnType<typeof setTimeout>));
  let state = initialState();
  const listeners = new Set<() => void>();
  const viewCache = new Map<string, CachedView>();
  let cachingPath: string | null = null;
  let saveChain: Promise<unknown> = Promise.resolve();
  let feedbackTimer: unknown = null;
  let bootstrapCall: Promise<unknown> | null = null;
  const currentFilter = () => "";

  function set(patch: Partial<WorkspaceState>): void {
    state = { ...state, ...patch };
    for (const listener of listeners) listener();
  }

  function setCommand(patch: Partial<CommandState>): void {
    const command = { ...state.command, ...patch };
    set({ command });
    if ("error" in patch || "message" in patch) {
      if (feedbackTimer !== null) clearTimer(feedbackTimer);
      feedbackTimer = null;
      if (command.error !== null || command.message !== null) {
        feedbackTimer = setTimer(() => {
          feedbackTimer = null;
          set({ command: { ...state.command, error: null, message: null } });
        }, FEEDBACK_CLEAR_MS);
      }
    }
  }

  // Session saves run one after another, each after the previous one settled.
  function saveSession(): Promise<void> {
    const paths = state.tabs.map((tab) => tab.path);
    const activePath = state.activeRepository?.path ?? null;
    const run = saveChain.then(
      () => saveRepositorySession({ paths, activePath }),
      () => saveRepositorySession({ paths, activePath }),
    );
    saveChain = run.catch((failure) => set({ repositoryError: errorMessage(failure) }));
    return saveChain.then(() => undefined);
  }

  function cacheCurrentView(fallbackPath?: string | null): void {
    const path = cachingPath ?? fallbackPath ?? null;
    if (!path) return;
    viewCache.set(path, { view: takeView({ ...state.view, selection: state.selection }, currentFilter()), takenAt: now() });
  }

  function restoreViewOf(path: string): void {
    cachingPath = path;
    const view = restoreView(viewCache.get(path)?.view, { filter: currentFilter(), whitespace: "show", contextLines: 3 });
    set({ view, selection: view.selection });
  }

  function clearActiveView(): void {
    cachingPath = null;
    set({ view: INITIAL_VIEW, selection: INITIAL_SELECTION });
  }

  function applyOpened(result: OpenedRepositoryState): void {
    const repository = result.currentRepository;
    cacheCurrentView();
    restoreViewOf(repository.path);
    set({
      tabs: upsertTab(state.tabs, repository),
      activeRepository: repository,
      recentRepositories: result.recentRepositories ?? state.recentRepositories,
    });
    void saveSession();
  }

  async function withLoading(work: () => Promise<void>): Promise<void> {
    set({ loading: true, repositoryError: null });
    try {
      await work();
    } catch (failure) {
      set({ repositoryError: errorMessage(failure) });
    } finally {
      set({ loading: false });
    }
  }

  const actions = {
    getState: () => state,
    subscribe(listener: () => void): () => void {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },

    bootstrap(): Promise<unknown> {
      if (bootstrapCall) return bootstrapCall;
      bootstrapCall = bootstrapRepositoryState();
      bootstrapCall
        .then((answer) => {
          const result = answer as RepositoryBootstrapState;
          const current = result.currentRepository ?? null;
          if (current) restoreViewOf(current.path);
          set({
            activeRepository: current,
            tabs: result.openRepositories ?? [],
            recentRepositories: result.recentRepositories ?? [],
          });
        })
        .catch((failure) => set({ repositoryError: errorMessage(failure) }))
        .finally(() => set({ loading: false, bootstrapped: true }));
      return bootstrapCall;
    },

    openRepositoryPath(path: string): Promise<void> {
      return withLoading(async () => {
        try {
          const result = (await openRepository({ path })) as OpenedRepositoryState;
          if (isEmptyRepository(result.currentRepository)) {
            set({ initialisationPrompt: { kind: "openEmpty", path, result } });
            return;
          }
          applyOpened(result);
        } catch (failure) {
          const message = errorMessage(failure);
          if (isNotRepositoryError(message)) set({ initialisationPrompt: { kind: "initialize", path } });
          else throw failure;
        }
      });
    },

    async chooseRepository(): Promise<void> {
      let folder: string | null;
      try {
        folder = await chooseRepositoryFolder();
      } catch (failure) {
        set({ repositoryError: errorMessage(failure) });
        return;
      }
      if (folder) await actions.openRepositoryPath(folder);
    },

    openRecentRepository(path: string): Promise<void> {
      return actions.openRepositoryPath(path);
    },

    confirmInitialisation(): Promise<void> {
      const prompt = state.initialisationPrompt;
      if (!prompt) return Promise.resolve();
      return withLoading(async () => {
        if (prompt.kind === "openEmpty") applyOpened(prompt.result);
        else applyOpened((await initializeRepository({ path: prompt.path })) as OpenedRepositoryState);
        set({ initialisationPrompt: null });
      });
    },

    cancelInitialisation(): void {
      set({ initialisationPrompt: null });
    },

    addFromRemote(): void {
      set({ cloneDialogOpen: true });
    },

    closeCloneDialog(): void {
      if (state.activeCloneTarget) void actions.cancelActiveClone();
      else set({ cloneDialogOpen: false });
    },

    async initialCloneParent(): Promise<string> {
      const fallback = await defaultCloneFolder();
      return initialCloneParent(readLastCloneParent(), state.activeRepository, state.recentRepositories, fallback);
    },

    async chooseCloneParent(start: string | null): Promise<string | null> {
      try {
        const folder = await chooseCloneParent(start);
        if (folder) writeLastCloneParent(folder);
        return folder;
      } catch (failure) {
        set({ repositoryError: errorMessage(failure) });
        return null;
      }
    },

    async submitClone(url: string, parent: string, directoryName: string): Promise<void> {
      const target = { parent: parent.trim(), directoryName: directoryName.trim() };
      set({ activeCloneTarget: target, loading: true, repositoryError: null });
      try {
        const cloned = (await cloneRepository({ url: url.trim(), ...target })) as RepositoryActionResult;
        const opened = (await openRepository({ path: cloned.repository.path })) as OpenedRepositoryState;
        applyOpened(opened);
        writeLastCloneParent(target.parent);
        set({ cloneDialogOpen: false });
        setCommand({ message: `Cloned ${opened.currentRepository.name}.` });
      } catch (failure) {
        const message = errorMessage(failure);
        if (!isCancelledError(message)) set({ repositoryError: message });
      } finally {
        set({ activeCloneTarget: null, loading: false });
      }
    },

    async cancelActiveClone(): Promise<void> {
      const target = state.activeCloneTarget;
      if (!target) return;
      try {
        await cancelCloneRepository(target);
      } catch (failure) {
        set({ repositoryError: errorMessage(failure) });
      }
    },

    activateTab(path: string): void {
      const tab = state.tabs.find((candidate) => candidate.path === path);
      if (!tab || state.activeRepository?.path === path) return;
      cacheCurrentView();
      restoreViewOf(path);
      set({ activeRepository: tab });
      void saveSession();
    },

    closeTab(path: string): void {
      if (state.lockedTabs.includes(path)) return;
      actions.renameTab(path, null);
      const wasActive = state.activeRepository?.path === path;
      cacheCurrentView();
      const { tabs, active } = closeTabRule(state.tabs, state.activeRepository?.path ?? null, path);
      const dirtyPaths = new Set(state.dirtyPaths);
      dirtyPaths.delete(path);
      set({ tabs, dirtyPaths });
      if (wasActive) {
        if (active) restoreViewOf(active.path);
        else clearActiveView();
        set({ activeRepository: active });
      }
      void saveSession();
    },

    /** A worktree chosen in a worktree menu: its tab when one is open, else it opens as a tab. */
    goToWorktree(path: string): void {
      const open = state.tabs.find((tab) => samePath(tab.path, path));
      if (open) actions.activateTab(open.path);
      else void actions.openRepositoryPath(path);
    },

    reorderTabs(sourcePath: string, targetPath: string): void {
      const next = reorderTabs(state.tabs, sourcePath, targetPath);
      if (next.every((tab, i) => tab === state.tabs[i])) return;
      set({ tabs: next });
      void saveSession();
    },

    renameTab(path: string, name: string | null): void {
      const names = { ...state.tabNames };
      if (name === null) delete names[path];
      else names[path] = name;
      writeRepositoryTabNames(names);
      set({ tabNames: readRepositoryTabNames() });
    },

    setTabLocked(path: string, locked: boolean): void {
      const next = state.lockedTabs.filter((candidate) => candidate !== path);
      if (locked) next.push(path);
      writeLockedRepositoryTabs(next);
      set({ lockedTabs: readLockedRepositoryTabs() });
    },

    rereadTabPreferences(): void {
      set({ tabNames: readRepositoryTabNames(), lockedTabs: readLockedRepositoryTabs() });
    },

    applyRepositorySnapshot(snapshot: RepositorySnapshot, invalidateOnHeadChange: boolean): void {
      const active = state.activeRepository;
      if (!active || active.path !== snapshot.path) return;
      const headChanged = headStateKey(active) !== headStateKey(snapshot);
      if (!headChanged && snapshotKey(active) === snapshotKey(snapshot)) return;
      set({ activeRepository: snapshot, tabs: upsertTab(state.tabs, snapshot) });
      void saveSession();
      if (invalidateOnHeadChange && headChanged) actions.invalidate("all");
    },

    applyActionRepository(snapshot: RepositorySnapshot): void {
      if (state.activeRepository?.path === snapshot.path) set({ activeRepository: snapshot });
      set({ tabs: upsertTab(state.tabs, snapshot) });
      void saveSession();
    },

    invalidate(request: InvalidationRequest): void {
      set({ invalidation: raiseScopes(state.invalidation, request) });
    },

    recordWorkingTreeSnapshot(path: string, entries: readonly WorkingTreeStatusEntry[]): void {
      if (!state.tabs.some((tab) => tab.path === path)) return;
      // The active view keeps its entries, so a tab brought back shows them at once.
      if (path === cachingPath && state.view.workingTree.entries !== entries) {
        set({ view: { ...state.view, workingTree: { path, entries, error: null } } });
      }
      const dirty = entries.some((entry) => !entry.ignored);
      if (dirty === state.dirtyPaths.has(path)) return;
      const dirtyPaths = new Set(state.dirtyPaths);
      if (dirty) dirtyPaths.add(path);
      else dirtyPaths.delete(path);
      set({ dirtyPaths });
    },

    select(transition: SelectionTransition): void {
      set({ selection: transitionSelection(state.selection, transition) });
    },

    cachedView(path: string): CachedView | undefined {
      return viewCache.get(path);
    },
    setCachedView(path: string, view: RepositoryViewSnapshot): void {
      viewCache.set(path, { view, takenAt: now() });
    },

    clearFeedback: () => setCommand({ error: null, message: null }),
    setError: (error: string | null) => setCommand({ error }),
    setMessage: (message: string | null) => setCommand({ message }),
    setPending: (pending: boolean) => setCommand({ pending }),
    setSyncOperation: (syncOperation: string | null) => setCommand({ syncOperation }),
    clearRepositoryError: () => set({ repositoryError: null }),

    // Settles when every session save asked for so far has settled (tests).
    sessionSaved: () => saveChain.then(() => undefined),
  };
  return actions;
}
