// The recovery plan of the active repository: planned again on every repository change and
// every change of the working tree (its conflict set among them) while an operation is in
// progress; in the
// clean state the stale interactive-rebase state is cleaned up instead. Only the newest
// request's answer is applied.
import { errorMessage, inlineFailureText } from "../ipc";
import type { CommandWrappers } from "../ipc/commandWrappers";
import { isUnavailableCommand } from "../repository/unavailableCommand";
import type { RepositorySnapshot } from "../repository/types";
import type { OperationRecoveryPlan } from "../actions/mergeRecords";
import { inRecoverableState } from "./recoveryTexts";

export interface RecoveryState {
  path: string | null;
  plan: OperationRecoveryPlan | null;
  /** True while the first plan of an operation loads; later plans replace the shown one quietly. */
  loading: boolean;
  /** "Skip Git hooks": reset whenever the plan's state or original head changes. */
  skipHooks: boolean;
}

export type RecoveryBackend = Pick<CommandWrappers, "planOperationRecovery" | "cleanupStaleInteractiveRebasePlanState">;

const EMPTY: RecoveryState = { path: null, plan: null, loading: false, skipHooks: false };

/** A change the plan follows: the repository with what its views were last told to read. */
export interface RecoveryCheck {
  repository: RepositorySnapshot | null;
  /** Grows with every change of the repository (its invalidation counters). */
  version: string;
  /** One line per working-tree entry (path and states), in any fixed order. */
  workingTree: readonly string[];
}

export class RecoveryStore {
  private state: RecoveryState = EMPTY;
  private readonly listeners = new Set<() => void>();
  private lastKey: string | null = null;
  private request = 0;

  constructor(
    private readonly backend: RecoveryBackend,
    private readonly reportError: (text: string) => void,
  ) {}

  getState = (): RecoveryState => this.state;
  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Called on every change of the workspace or the working tree; acts only when one of them moved. */
  check(change: RecoveryCheck): void {
    const repository = change.repository;
    const key = repository
      ? [repository.path, repository.repositoryState, repository.isBare, change.version, change.workingTree.join("\u0000")].join("\u0001")
      : null;
    if (key === this.lastKey) return;
    this.lastKey = key;
    if (!repository || repository.isBare) {
      this.replace(EMPTY);
      return;
    }
    const path = repository.path;
    if (!inRecoverableState(repository.repositoryState)) {
      this.request += 1;
      this.replace({ ...EMPTY, path });
      if (repository.repositoryState === "clean") void this.cleanup(path);
      return;
    }
    this.load(path);
  }

  /** Reads the plan again now (after a recovery action, or when a view asks). */
  reload(): void {
    if (this.state.path !== null && (this.state.plan !== null || this.state.loading)) this.load(this.state.path);
  }

  /** After a recovery action: the plan it acted on is gone; the next check plans again. */
  drop(): void {
    this.lastKey = null;
    this.replace({ ...this.state, plan: null, loading: false });
  }

  setSkipHooks(skipHooks: boolean): void {
    this.replace({ ...this.state, skipHooks });
  }

  private load(path: string): void {
    const request = ++this.request;
    const samePath = this.state.path === path;
    const plan = samePath ? this.state.plan : null;
    this.replace({ path, plan, loading: plan === null, skipHooks: samePath ? this.state.skipHooks : false });
    this.backend.planOperationRecovery({ path }).then(
      (next) => {
        if (request !== this.request) return;
        const before = this.state.plan;
        const sameOperation = before !== null && before.state === next.state && before.originalHead === next.originalHead;
        this.replace({ path, plan: next, loading: false, skipHooks: sameOperation ? this.state.skipHooks : false });
      },
      (failure: unknown) => {
        if (request !== this.request) return;
        this.replace({ path, plan: null, loading: false, skipHooks: false });
        this.report(failure);
      },
    );
  }

  private async cleanup(path: string): Promise<void> {
    try {
      await this.backend.cleanupStaleInteractiveRebasePlanState({ path });
    } catch (failure) {
      this.report(failure);
    }
  }

  // A command this build does not carry yet (the clean-up comes with history rewriting) is no
  // fault of the repository's: nothing is shown for it.
  private report(failure: unknown): void {
    const text = errorMessage(failure);
    if (!isUnavailableCommand(text)) this.reportError(inlineFailureText(failure));
  }

  private replace(next: RecoveryState): void {
    const current = this.state;
    if (
      current.path === next.path &&
      current.plan === next.plan &&
      current.loading === next.loading &&
      current.skipHooks === next.skipHooks
    )
      return;
    this.state = next;
    for (const listener of this.listeners) listener();
  }
}
