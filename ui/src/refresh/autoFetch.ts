// Fetches every remote of the active repository on the stored interval, slowing down after
// failures and pausing after an authentication failure.
import { fetchAllRemotes, gitErrorMessage, gitFailureOf, isAuthenticationFailure, presentFailure, queryChangedUpstreamTags } from "../ipc";
import type { RepositoryActionResult, RepositorySnapshot } from "../repository/types";
import type { WorkspaceStore } from "../store/workspaceStore";
import { autoFetchMinuteMs } from "./automationClock";
import { BackgroundFailures } from "./backgroundFailure";
import { FetchBackoffTable, fetchKey } from "./fetchBackoff";
import { AUTH_PAUSE_NOTE, classifyFetchFailure } from "./fetchFailure";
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
  /** The last failure of a run, shown as the title bar's badge instead of a toast. */
  readonly failures = new BackgroundFailures();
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
    if (this.failures.getState()?.path !== repository?.path) this.failures.clear();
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
    this.failures.clear(repository.path);
  }

  /** The badge's "Fetch now": the wait after the failure is dropped and the fetch runs at once. */
  retryNow(): Promise<void> {
    const repository = this.deps.store.getState().activeRepository;
    if (repository) this.backoff.clear(fetchKey(repository));
    return this.run();
  }

  ignoreTagReconciliation(plan: TagReconciliationPlan): void {
    const repository = this.deps.store.getState().activeRepository;
    if (repository) this.tags.ignore(repository, plan);
  }

  async run(): Promise<void> {
    const store = this.deps.store;
    const repository = store.getState().activeRepository;
    if (!repository || store.getState().command.pending) return;
    // Nothing to fetch from, or nowhere the backend fetches: it would only refuse.
    if (repository.remotes.length === 0 || repository.isBare) {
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
        this.failures.clear(path);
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
      this.showQuietly(repository, failure, outcome.authentication);
      return;
    }
    try {
      if (!(await this.tags.offerFromFetchFailure(repository, text, true))) this.showQuietly(repository, failure, false);
    } catch (query) {
      this.failures.report({
        ...this.quietFailure(repository, failure, false),
        details: `${text}\n${query instanceof Error ? query.message : String(query)}`,
      });
    }
  }

  private showQuietly(repository: RepositorySnapshot, failure: unknown, authentication: boolean): void {
    this.failures.report(this.quietFailure(repository, failure, authentication));
  }

  // The badge names the remote when there is only one; the sentence and git's output wait
  // behind it. An authentication failure keeps the note that automatic fetches are paused.
  private quietFailure(repository: RepositorySnapshot, failure: unknown, authentication: boolean) {
    const only = repository.remotes.length === 1 ? repository.remotes[0].name : null;
    const shown = presentFailure(failure, undefined, { action: only ? `fetch ${only}` : "fetch the remotes", because: "the remote could not be reached" });
    const kind = gitFailureOf(failure);
    const unreachable = only !== null && (kind === "unclassified" || kind === "notARepository" || kind === "timedOut");
    const badge = authentication ? "Fetch paused" : unreachable ? `${repository.remotes[0].name} unreachable` : "Fetch failed";
    const text = authentication ? `${shown.text}\n\n${AUTH_PAUSE_NOTE}` : shown.text;
    return { path: repository.path, badge, tone: shown.tone, text, details: shown.details };
  }
}
