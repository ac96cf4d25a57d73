// Fetches every remote of the active repository on the stored interval, slowing down after
// failures and pausing after an authentication failure.
import { fetchAllRemotes, gitErrorMessage, isGitAuthenticationError, queryChangedUpstreamTags } from "../ipc";
import type { RepositoryActionResult, RepositorySnapshot } from "../repository/types";
import type { WorkspaceStore } from "../store/workspaceStore";
import { autoFetchMinuteMs } from "./automationClock";
import { FetchBackoffTable, fetchKey } from "./fetchBackoff";
import { classifyFetchFailure, hasOtherFailure } from "./fetchFailure";

export const IGNORED_TAG_PLANS_MAX = 256;

export interface AutoFetchDependencies {
  store: WorkspaceStore;
  refreshOperationLog: (path: string) => Promise<void>;
  refreshWorkingTree: () => void;
  now?: () => number;
  fetch?: (path: string) => Promise<unknown>;
  changedUpstreamTags?: (path: string, names: string[]) => Promise<unknown[]>;
  // The length of one minute of the interval and of the back-off waits.
  minuteMs?: () => number;
}

export class AutoFetcher {
  readonly backoff = new FetchBackoffTable();
  private timer: ReturnType<typeof setInterval> | null = null;
  private offeredPlans: unknown[] = [];
  private readonly ignoredPlans: string[] = [];
  private readonly listeners = new Set<() => void>();
  private readonly now: () => number;
  private readonly fetch: (path: string) => Promise<unknown>;
  private readonly changedUpstreamTags: (path: string, names: string[]) => Promise<unknown[]>;
  private readonly minuteMs: () => number;

  constructor(private readonly deps: AutoFetchDependencies) {
    this.now = deps.now ?? (() => Date.now());
    this.fetch = deps.fetch ?? ((path) => fetchAllRemotes({ path, automatic: true, prune: true, tags: "all" }));
    this.changedUpstreamTags =
      deps.changedUpstreamTags ?? ((path, names) => queryChangedUpstreamTags({ path, names }));
    this.minuteMs = deps.minuteMs ?? (() => autoFetchMinuteMs());
  }

  get tagPlans(): readonly unknown[] {
    return this.offeredPlans;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private setPlans(plans: unknown[]): void {
    this.offeredPlans = plans;
    for (const listener of this.listeners) listener();
  }

  // The active repository or the interval changed.
  schedule(repository: RepositorySnapshot | null, intervalMinutes: number): void {
    this.stop();
    if (!repository || intervalMinutes <= 0) return;
    if (!this.deps.store.getState().command.pending) void this.run();
    this.timer = setInterval(() => {
      if (!this.deps.store.getState().command.pending) void this.run();
    }, intervalMinutes * this.minuteMs());
  }

  stop(): void {
    if (this.timer !== null) clearInterval(this.timer);
    this.timer = null;
  }

  // A manual fetch that succeeded: its repository and remote set may fetch automatically again.
  manualFetchSucceeded(repository: RepositorySnapshot): void {
    this.backoff.clear(fetchKey(repository));
  }

  ignoreTagReconciliation(plan: unknown): void {
    const repository = this.deps.store.getState().activeRepository;
    const text = JSON.stringify([repository?.gitCommonDirectory ?? null, plan]);
    if (!this.ignoredPlans.includes(text)) this.ignoredPlans.push(text);
    if (this.ignoredPlans.length > IGNORED_TAG_PLANS_MAX) this.ignoredPlans.shift();
    this.setPlans(this.offeredPlans.filter((offered) => offered !== plan));
  }

  async run(): Promise<void> {
    const store = this.deps.store;
    const repository = store.getState().activeRepository;
    if (!repository || store.getState().command.pending) return;
    if (repository.remotes.length === 0) {
      store.clearFeedback();
      return;
    }
    const key = fetchKey(repository);
    if (!this.backoff.tryBegin(key, this.now())) return;
    const path = repository.path;
    const stillActive = () => store.getState().activeRepository?.path === path;
    store.setPending(true);
    store.clearFeedback();
    let authentication = false;
    let succeeded = false;
    try {
      await this.deps.refreshOperationLog(path);
      try {
        const result = (await this.fetch(path)) as RepositoryActionResult;
        succeeded = true;
        if (stillActive()) {
          this.setPlans([]);
          store.applyActionRepository(result.repository);
          store.invalidate(["history", "references"]);
          this.deps.refreshWorkingTree();
        }
      } catch (failure) {
        authentication = isGitAuthenticationError(String(failure instanceof Error ? failure.message : failure));
        if (stillActive()) {
          await this.reportFailure(path, repository, gitErrorMessage(failure));
          store.invalidate(["history", "references"]);
          this.deps.refreshWorkingTree();
        }
      }
      await this.deps.refreshOperationLog(path);
    } finally {
      if (succeeded) this.backoff.succeeded(key);
      else this.backoff.failed(key, this.now(), authentication, this.minuteMs());
      store.setPending(false);
    }
  }

  private async reportFailure(path: string, repository: RepositorySnapshot, text: string): Promise<void> {
    const store = this.deps.store;
    const outcome = classifyFetchFailure(text);
    if (outcome.kind === "silent") return;
    // The user stopped it from the console: said plainly, not as an error.
    if (outcome.kind === "cancelled") {
      store.setMessage(outcome.message);
      return;
    }
    if (outcome.kind === "error") {
      store.setError(outcome.message);
      return;
    }
    try {
      const plans = await this.changedUpstreamTags(path, outcome.tags);
      const common = repository.gitCommonDirectory ?? null;
      const offered = plans.filter((plan) => !this.ignoredPlans.includes(JSON.stringify([common, plan])));
      this.setPlans(offered);
      if (plans.length === 0 || hasOtherFailure(text)) store.setError(text);
    } catch (failure) {
      store.setError(`${text}\n${failure instanceof Error ? failure.message : String(failure)}`);
    }
  }
}
