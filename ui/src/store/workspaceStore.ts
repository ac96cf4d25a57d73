// The window's model of open repositories: tabs, the active one, recent ones, the feedback of
// repository commands, and the counters that tell views to read again. The steps that change
// the model are pure (workspaceTransitions.ts); this store runs what lies around them: the
// commands, the session saves, the stored tab names and locks, and the feedback timer.
import {
  bootstrapRepositoryState,
  cancelCloneRepository,
  chooseCloneParent,
  chooseRepositoryFolder,
  cloneRepository,
  defaultCloneFolder,
  errorKind,
  inlineFailureText,
  initializeRepository,
  isCancelled,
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
import {
  samePath,
  type OpenedRepositoryState,
  type RepositoryBootstrapState,
  type RepositorySnapshot,
  type WorkingTreeStatusEntry,
} from "../repository/types";
import type { FailureExtras } from "../ipc/failurePresentation";
import { initialCloneParent } from "./cloneNames";
import { raiseScopes, type InvalidationRequest } from "./invalidation";
import { transitionSelection, type SelectionTransition } from "./selection";
import { isEmptyRepository } from "./snapshotKeys";
import type { CachedView, RepositoryViewSnapshot } from "./viewCache";
import {
  actionRepositoryApplied,
  backgroundTabReplaced,
  bootstrapArrived,
  currentView,
  feedbackTimerAfter,
  initialModel,
  patched,
  repositoryOpened,
  shownListsRecorded,
  snapshotApplied,
  tabActivated,
  tabClosed,
  tabsReordered,
  viewStored,
  workingTreeRecorded,
  type CommandState,
  type ShownLists,
  type SyncOperation,
  type WorkspaceModel,
  type WorkspaceState,
} from "./workspaceTransitions";

export type { CommandState, InitialisationPrompt, SyncOperation, WorkspaceState } from "./workspaceTransitions";

export const FEEDBACK_CLEAR_MS = 10_000;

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
  let model: WorkspaceModel = initialModel(readRepositoryTabNames(), readLockedRepositoryTabs());
  const listeners = new Set<() => void>();
  let saveChain: Promise<unknown> = Promise.resolve();
  let feedbackTimer: unknown = null;
  let bootstrapCall: Promise<unknown> | null = null;
  // The history filter the kept views are taken under; the list has none yet.
  const clock = () => ({ now: now(), filter: "" });

  function commit(next: WorkspaceModel | null): boolean {
    if (next === null || next === model) return false;
    model = next;
    for (const listener of listeners) listener();
    return true;
  }
  const set = (patch: Partial<WorkspaceState>) => commit(patched(model, patch));

  function setCommand(patch: Partial<CommandState>): void {
    const command = { ...model.state.command, ...patch };
    set({ command });
    const timer = feedbackTimerAfter(patch, command);
    if (timer === "keep") return;
    if (feedbackTimer !== null) clearTimer(feedbackTimer);
    feedbackTimer = null;
    if (timer === "restart") {
      feedbackTimer = setTimer(() => {
        feedbackTimer = null;
        set({ command: { ...model.state.command, error: null, message: null } });
      }, FEEDBACK_CLEAR_MS);
    }
  }

  // Session saves run one after another, each after the previous one settled.
  function saveSession(): Promise<void> {
    const paths = model.state.tabs.map((tab) => tab.path);
    const activePath = model.state.activeRepository?.path ?? null;
    const run = saveChain.then(
      () => saveRepositorySession({ paths, activePath }),
      () => saveRepositorySession({ paths, activePath }),
    );
    saveChain = run.catch((failure) => set({ repositoryError: inlineFailureText(failure) }));
    return saveChain.then(() => undefined);
  }

  function applyOpened(result: OpenedRepositoryState): void {
    commit(repositoryOpened(model, result, clock()));
    void saveSession();
  }

  async function withLoading(work: () => Promise<void>): Promise<void> {
    set({ loading: true, repositoryError: null });
    try {
      await work();
    } catch (failure) {
      set({ repositoryError: inlineFailureText(failure), repositoryErrorCause: failure });
    } finally {
      set({ loading: false });
    }
  }

  const actions = {
    getState: () => model.state,
    subscribe(listener: () => void): () => void {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },

    bootstrap(): Promise<unknown> {
      if (bootstrapCall) return bootstrapCall;
      bootstrapCall = bootstrapRepositoryState();
      bootstrapCall
        .then((answer) => commit(bootstrapArrived(model, answer as RepositoryBootstrapState, clock())))
        .catch((failure) => set({ repositoryError: inlineFailureText(failure) }))
        .finally(() => set({ loading: false, bootstrapped: true }));
      return bootstrapCall;
    },

    openRepositoryPath(path: string): Promise<void> {
      set({ openFailure: null });
      return withLoading(async () => {
        try {
          const result = await openRepository({ path });
          if (isEmptyRepository(result.currentRepository)) set({ initialisationPrompt: { kind: "openEmpty", path, result } });
          else applyOpened(result);
        } catch (failure) {
          const message = inlineFailureText(failure);
          set({ openFailure: message });
          if (errorKind(failure) === "notARepository") set({ initialisationPrompt: { kind: "initialize", path } });
          else throw failure;
        }
      });
    },

    async chooseRepository(): Promise<void> {
      let folder: string | null;
      try {
        folder = await chooseRepositoryFolder();
      } catch (failure) {
        set({ repositoryError: inlineFailureText(failure) });
        return;
      }
      if (folder) await actions.openRepositoryPath(folder);
    },

    openRecentRepository(path: string): Promise<void> {
      return actions.openRepositoryPath(path);
    },

    confirmInitialisation(): Promise<void> {
      const prompt = model.state.initialisationPrompt;
      if (!prompt) return Promise.resolve();
      return withLoading(async () => {
        if (prompt.kind === "openEmpty") applyOpened(prompt.result);
        else applyOpened(await initializeRepository({ path: prompt.path }));
        set({ initialisationPrompt: null, openFailure: null });
      });
    },

    cancelInitialisation(): void {
      set({ initialisationPrompt: null });
    },

    addFromRemote(): void {
      set({ cloneDialogOpen: true });
    },

    closeCloneDialog(): void {
      if (model.state.activeCloneTarget) void actions.cancelActiveClone();
      else set({ cloneDialogOpen: false });
    },

    async initialCloneParent(): Promise<string> {
      const fallback = await defaultCloneFolder();
      return initialCloneParent(readLastCloneParent(), model.state.activeRepository, model.state.recentRepositories, fallback);
    },

    async chooseCloneParent(start: string | null): Promise<string | null> {
      try {
        const folder = await chooseCloneParent(start);
        if (folder) writeLastCloneParent(folder);
        return folder;
      } catch (failure) {
        set({ repositoryError: inlineFailureText(failure) });
        return null;
      }
    },

    async submitClone(url: string, parent: string, directoryName: string): Promise<void> {
      const target = { parent: parent.trim(), directoryName: directoryName.trim() };
      set({ activeCloneTarget: target, loading: true, repositoryError: null });
      try {
        const cloned = await cloneRepository({ url: url.trim(), ...target });
        const opened = await openRepository({ path: cloned.repository.path });
        applyOpened(opened);
        writeLastCloneParent(target.parent);
        set({ cloneDialogOpen: false });
        setCommand({ message: `Cloned ${opened.currentRepository.name}.` });
      } catch (failure) {
        if (!isCancelled(failure)) set({ repositoryError: inlineFailureText(failure) });
      } finally {
        set({ activeCloneTarget: null, loading: false });
      }
    },

    async cancelActiveClone(): Promise<void> {
      const target = model.state.activeCloneTarget;
      if (!target) return;
      try {
        await cancelCloneRepository(target);
      } catch (failure) {
        set({ repositoryError: inlineFailureText(failure) });
      }
    },

    activateTab(path: string): void {
      if (commit(tabActivated(model, path, clock()))) void saveSession();
    },

    closeTab(path: string): void {
      if (model.state.lockedTabs.includes(path)) return;
      actions.renameTab(path, null);
      commit(tabClosed(model, path, clock()));
      void saveSession();
    },

    /** A worktree chosen in a worktree menu: its tab when one is open, else it opens as a tab. */
    goToWorktree(path: string): void {
      const open = model.state.tabs.find((tab) => samePath(tab.path, path));
      if (open) actions.activateTab(open.path);
      else void actions.openRepositoryPath(path);
    },

    reorderTabs(sourcePath: string, targetPath: string): void {
      if (commit(tabsReordered(model, sourcePath, targetPath))) void saveSession();
    },

    renameTab(path: string, name: string | null): void {
      const names = { ...model.state.tabNames };
      if (name === null) delete names[path];
      else names[path] = name;
      writeRepositoryTabNames(names);
      set({ tabNames: readRepositoryTabNames() });
    },

    setTabLocked(path: string, locked: boolean): void {
      const next = model.state.lockedTabs.filter((candidate) => candidate !== path);
      if (locked) next.push(path);
      writeLockedRepositoryTabs(next);
      set({ lockedTabs: readLockedRepositoryTabs() });
    },

    rereadTabPreferences(): void {
      set({ tabNames: readRepositoryTabNames(), lockedTabs: readLockedRepositoryTabs() });
    },

    applyRepositorySnapshot(snapshot: RepositorySnapshot, invalidateOnHeadChange: boolean): void {
      const applied = snapshotApplied(model, snapshot);
      if (!applied) return;
      commit(applied.model);
      void saveSession();
      if (invalidateOnHeadChange && applied.headChanged) actions.invalidate("all");
    },

    applyActionRepository(snapshot: RepositorySnapshot): void {
      commit(actionRepositoryApplied(model, snapshot));
      void saveSession();
    },

    /** A tab in the background that background work read again. */
    replaceBackgroundTab(snapshot: RepositorySnapshot): void {
      if (commit(backgroundTabReplaced(model, snapshot))) void saveSession();
    },

    /** The lists the shown view's loaders read, kept with the view so leaving the tab keeps them. */
    recordShownLists(path: string, lists: ShownLists): void {
      model = shownListsRecorded(model, path, lists);
    },

    /** A repository's view as it would be kept now (the shown one included). */
    currentView(path: string): RepositoryViewSnapshot | undefined {
      return currentView(model, path);
    },

    invalidate(request: InvalidationRequest): void {
      set({ invalidation: raiseScopes(model.state.invalidation, request) });
    },

    // The shown view keeps its entries, so a tab brought back shows them at once.
    recordWorkingTreeSnapshot(path: string, entries: readonly WorkingTreeStatusEntry[]): void {
      commit(workingTreeRecorded(model, path, entries));
    },

    select(transition: SelectionTransition): void {
      set({ selection: transitionSelection(model.state.selection, transition) });
    },

    cachedView(path: string): CachedView | undefined {
      return model.views.entries.get(path);
    },
    setCachedView(path: string, view: RepositoryViewSnapshot): void {
      model = viewStored(model, path, view, now());
    },

    clearFeedback: () => setCommand({ error: null, errorDetails: null, errorWaysOut: [], message: null }),
    setError: (error: string | null, extras?: FailureExtras) =>
      setCommand({ error, errorDetails: extras?.details ?? null, errorWaysOut: extras?.waysOut ?? [] }),
    setMessage: (message: string | null) => setCommand({ message }),
    setPending: (pending: boolean) => setCommand({ pending }),
    setSyncOperation: (syncOperation: SyncOperation | null) => setCommand({ syncOperation }),
    clearRepositoryError: () => set({ repositoryError: null }),
    setRepositoryError: (repositoryError: string | null) => set({ repositoryError }),

    /** A repository another command opened (a new worktree): its tab, active, the session saved. */
    applyOpenedRepository: (result: OpenedRepositoryState) => applyOpened(result),

    // Settles when every session save asked for so far has settled (tests).
    sessionSaved: () => saveChain.then(() => undefined),
  };
  return actions;
}
