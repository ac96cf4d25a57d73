// Fetches every remote of the active repository on the stored interval, slowing down after
// failures and pausing after an authentication failure.
import { fetchAllRemotes, gitErrorMessage, isAuthenticationFailure, queryChangedUpstreamTags } from "../ipc";
import type { RepositoryActionResult, RepositorySnapshot } from "../repository/types";
import type { WorkspaceStore } from "../store/workspaceStore";
import { autoFetchMinuteMs } from "./automationClock";
import { FetchBackoffTable, fetchKey } from "./fetchBackoff";
import { classifyFetchFailure } from "./fetchFailure";
import { TagPlans } from "./tagPlans";
import type { TagReconciliationPlan } from "../ipc/generated/commandArguments";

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
  /** The moved tags a fetch found, shown as banners until reconciled or ignored. */
  readonly tags: TagPlans;
  private readonly now: () => number;
  private readonly fetch: (path: string) => Promise<unknown>;
  private readonly minuteMs: () => number;

  constructor(private readonly deps: AutoFetchDependencies) {
    this.now = deps.now ?? (() => Date.now());
    this.fetch = deps.fetch ?? ((path) => fetchAllRemotes({ path, automatic: true, prune: true, tags: "all" }));
    const changed = deps.changedUpstreamTags ?? ((path, names) => queryChangedUpstreamTags({ path, names }));
    this.tags = new TagPlans((path, names) => changed(path, names) as Promise<TagReconciliationPlan[]>);
    this.minuteMs = deps.minuteMs ?? (() => autoFetchMinuteMs());
  }

  get tagPlans(): readonly TagReconciliationPlan[] {
    return this.tags.getState().plans;
  }

  // The active repository or the interval changed.
  schedule(repository: RepositorySnapshot | null, intervalMinutes: number): void {
    this.stop();
    this.tags.keepOnly(repository?.path ?? null);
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

  ignoreTagReconciliation(plan: TagReconciliationPlan): void {
    const repository = this.deps.store.getState().activeRepository;
    if (repository) this.tags.ignore(repository, plan);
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
          this.tags.clear();
          store.applyActionRepository(result.repository);
          store.invalidate(["history", "references"]);
          this.deps.refreshWorkingTree();
        }
      } catch (failure) {
        authentication = isAuthenticationFailure(failure);
        if (stillActive()) {
          await this.reportFailure(repository, failure);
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

  private async reportFailure(repository: RepositorySnapshot, failure: unknown): Promise<void> {
    const store = this.deps.store;
    const outcome = classifyFetchFailure(failure);
    const text = gitErrorMessage(failure);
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
      if (!(await this.tags.offerFromFetchFailure(repository, text, true))) store.setError(text);
    } catch (failure) {
      store.setError(`${text}\n${failure instanceof Error ? failure.message : String(failure)}`);
    }
  }
}
