// Reads the working-tree status of the active repository again: at once when it becomes
// active, every 10 s in the background (backing off after slow reads), on window focus and
// when the page becomes visible, and soon after an answer whose line counts are still being
// counted. Only the newest request's answer is applied.
import { inlineFailureText, presentFailure, queryWorkingTreeStatus } from "../ipc";
import type { CommandWrappers } from "../ipc/commandWrappers";
import type { RepositorySnapshot, WorkingTreeStatusEntry } from "../repository/types";
import type { WorkspaceStore } from "../store/workspaceStore";
import { BACKGROUND_REFRESH_INTERVAL_MS, mayStartBackgroundRefresh, pauseAfterRefresh } from "./refreshTiming";
import { sameEntries } from "./workingTreeModel";

export const BARE_REPOSITORY_ERROR = "Bare repositories do not have a working tree.";
// How soon the status is read again while the backend is still counting lines.
export const PENDING_COUNTS_RETRY_MS = 500;

export interface WorkingTreeState {
  path: string | null;
  entries: readonly WorkingTreeStatusEntry[];
  loading: boolean;
  error: string | null;
  mutationPending: boolean;
  mutationError: string | null;
}

export interface WorkingTreeRefreshOptions {
  now?: () => number;
  pageHidden?: () => boolean;
  query?: CommandWrappers["queryWorkingTreeStatus"];
}

export class WorkingTreeRefresher {
  private state: WorkingTreeState = { path: null, entries: [], loading: false, error: null, mutationPending: false, mutationError: null };
  private readonly listeners = new Set<() => void>();
  private generation = 0;
  private readonly inFlight = new Set<number>();
  private lastStartedAt: number | null = null;
  private nextBackgroundAt = 0;
  private repository: RepositorySnapshot | null = null;
  private timer: ReturnType<typeof setInterval> | null = null;
  private countsTimer: ReturnType<typeof setTimeout> | null = null;
  private readonly now: () => number;
  private readonly pageHidden: () => boolean;
  private readonly query: CommandWrappers["queryWorkingTreeStatus"];

  constructor(
    private readonly store: WorkspaceStore,
    options: WorkingTreeRefreshOptions = {},
  ) {
    this.now = options.now ?? (() => Date.now());
    this.pageHidden = options.pageHidden ?? (() => typeof document !== "undefined" && document.visibilityState === "hidden");
    this.query = options.query ?? queryWorkingTreeStatus;
  }

  getState = (): WorkingTreeState => this.state;
  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(patch: Partial<WorkingTreeState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of this.listeners) listener();
  }

  private isActive(path: string): boolean {
    return this.store.getState().activeRepository?.path === path;
  }

  // The active repository changed (or went away): start over for it.
  setRepository(repository: RepositorySnapshot | null): void {
    this.stopTimer();
    this.generation += 1;
    this.inFlight.clear();
    this.lastStartedAt = null;
    this.nextBackgroundAt = 0;
    this.repository = repository;
    if (!repository) {
      this.set({ path: null, entries: [], loading: false, error: null, mutationError: null });
      return;
    }
    const cached = this.store.cachedView(repository.path)?.view.workingTree;
    this.set({ path: repository.path, entries: cached?.entries ?? [], error: cached?.error ?? null, mutationError: null });
    if (repository.isBare) {
      this.store.recordWorkingTreeSnapshot(repository.path, []);
      this.set({ loading: false, error: BARE_REPOSITORY_ERROR });
      return;
    }
    void this.refresh(false);
    this.timer = setInterval(() => void this.refresh(true), BACKGROUND_REFRESH_INTERVAL_MS);
  }

  // Window focus or the page becoming visible.
  nudge(): void {
    if (this.repository && !this.repository.isBare) void this.refresh(true);
  }

  stop(): void {
    this.stopTimer();
    this.repository = null;
  }

  private stopTimer(): void {
    if (this.timer !== null) clearInterval(this.timer);
    this.timer = null;
    if (this.countsTimer !== null) clearTimeout(this.countsTimer);
    this.countsTimer = null;
  }

  // The answer left some line counts to a later read: ask again soon, once.
  private askAgainForCounts(): void {
    if (this.countsTimer !== null) return;
    this.countsTimer = setTimeout(() => {
      this.countsTimer = null;
      void this.refreshQuietly();
    }, PENDING_COUNTS_RETRY_MS);
  }

  /** A background read (timer, focus) waits for its turn; a foreground one shows the loading state. */
  refresh(background: boolean): Promise<readonly WorkingTreeStatusEntry[] | null> {
    return this.read(background, !background);
  }

  /**
   * After an action changed the repository: read now, whatever the background timing says, but
   * without the loading state.
   */
  refreshQuietly(): Promise<readonly WorkingTreeStatusEntry[] | null> {
    return this.read(false, false);
  }

  private async read(background: boolean, showLoading: boolean): Promise<readonly WorkingTreeStatusEntry[] | null> {
    const repository = this.repository;
    if (!repository || repository.isBare) return null;
    const now = this.now();
    if (
      background &&
      !mayStartBackgroundRefresh({
        inFlight: this.inFlight.size,
        pageHidden: this.pageHidden(),
        now,
        nextBackgroundAt: this.nextBackgroundAt,
        lastStartedAt: this.lastStartedAt,
      })
    ) {
      return null;
    }
    const generation = ++this.generation;
    this.inFlight.add(generation);
    this.lastStartedAt = now;
    if (showLoading) this.set({ loading: true });
    this.set({ error: null });
    const path = repository.path;
    let applied: readonly WorkingTreeStatusEntry[] | null = null;
    try {
      const result = await this.query(path, generation, background);
      if (generation === this.generation && this.isActive(path)) {
        if (result.repository) this.store.applyRepositorySnapshot(result.repository, true);
        const entries = result.entries ?? [];
        if (!sameEntries(this.state.entries, entries)) this.set({ entries });
        this.store.recordWorkingTreeSnapshot(path, entries);
        applied = this.state.entries;
        if (result.countsPending) this.askAgainForCounts();
      }
    } catch (failure) {
      if (generation === this.generation && this.isActive(path)) this.set({ error: inlineFailureText(failure) });
    } finally {
      this.inFlight.delete(generation);
      if (this.isActive(path)) this.nextBackgroundAt = this.now() + pauseAfterRefresh(this.now() - now);
      if (generation === this.generation && this.state.loading) this.set({ loading: false });
    }
    return applied;
  }

  // The entries as a confirmed change leaves them; a read already under way is dropped, since
  // it may have started before the change.
  replaceEntriesOptimistically(change: (entries: readonly WorkingTreeStatusEntry[]) => readonly WorkingTreeStatusEntry[]): void {
    this.generation += 1;
    this.set({ entries: change(this.state.entries) });
  }

  // A working-tree change that runs outside runMutation (a commit) still holds the pending flag.
  setMutationPending(mutationPending: boolean): void {
    this.set({ mutationPending });
  }

  // Runs a working-tree action, then reads the status again.
  async runMutation(action: () => Promise<unknown>, onSuccess?: () => void): Promise<readonly WorkingTreeStatusEntry[] | null> {
    this.set({ mutationPending: true, mutationError: null });
    try {
      await action();
      if (onSuccess) {
        onSuccess();
        this.set({ mutationPending: false });
        void this.refresh(false);
        return this.state.entries;
      }
      return await this.refresh(false);
    } catch (failure) {
      // A refusal reads as what to do, not as a failure of git.
      this.set({ mutationError: presentFailure(failure).text });
      // An action of several steps may have done some before it failed: show what it left.
      void this.refreshQuietly();
      return null;
    } finally {
      this.set({ mutationPending: false });
    }
  }
}
