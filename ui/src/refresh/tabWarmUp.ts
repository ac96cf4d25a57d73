// Keeps the other open tabs warm: half a second after the tabs, the active tab, the filters or
// the workspace version changed, once the page is idle, each background tab whose warm version
// moved on has its references, first history page, status and stashes read, one tab and one
// call at a time, so that coming back to it shows its current state at once.
import { inlineFailureText } from "../ipc";
import type { CommandWrappers } from "../ipc/commandWrappers";
import type { RepositorySnapshot } from "../repository/types";
import type { StashEntry } from "../history/types";
import { backgroundTabs, headCommitOf, isOpenInBackground, type BackgroundTabsHost } from "./backgroundTabs";
import { BARE_REPOSITORY_ERROR } from "./workingTreeRefresh";
import {
  historyAfterFirstPage,
  WARM_UP_DELAY_MS,
  WARM_UP_IDLE_TIMEOUT_MS,
  warmedView,
  warmTrigger,
  warmVersion,
  type KeptHistory,
  type WarmedData,
} from "./warmUpRules";

export const WARM_PAGE_SIZE = 200;
/** The reference query the sidebar and the filter suggestions make. */
export const WARM_REFERENCE_QUERY = "";

/** The reads of a tab; the status read shares a request in flight for the same repository. */
export type WarmUpBackend = Pick<CommandWrappers, "queryRepositoryReferences" | "queryCommitHistory" | "queryWorkingTreeStatus" | "listStashes">;

export interface WarmUpTiming {
  now(): number;
  setTimer(callback: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
  /** Runs the callback when the page is idle, at the latest after `timeout` ms; answers a cancel. */
  whenIdle(callback: () => void, timeout: number): () => void;
}

/** requestIdleCallback where the engine has it; otherwise the next turn of the event loop. */
export function pageIdle(callback: () => void, timeout: number): () => void {
  const page = globalThis as { requestIdleCallback?: (cb: () => void, options: { timeout: number }) => number; cancelIdleCallback?: (id: number) => void };
  if (typeof page.requestIdleCallback === "function") {
    const id = page.requestIdleCallback(callback, { timeout });
    return () => page.cancelIdleCallback?.(id);
  }
  const handle = setTimeout(callback, 0);
  return () => clearTimeout(handle);
}

const defaultTiming: WarmUpTiming = {
  now: () => Date.now(),
  setTimer: (callback, ms) => setTimeout(callback, ms),
  clearTimer: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  whenIdle: pageIdle,
};

export class TabWarmUp {
  private readonly warmed = new Map<string, string>();
  private trigger: string | null = null;
  private delay: unknown = null;
  private cancelIdle: (() => void) | null = null;
  // Raised by every change; a run begun under an older value stops after its current call.
  private epoch = 0;
  private running = false;
  private again = false;
  private readonly timing: WarmUpTiming;

  constructor(
    private readonly host: BackgroundTabsHost,
    private readonly backend: WarmUpBackend,
    timing: Partial<WarmUpTiming> = {},
  ) {
    this.timing = { ...defaultTiming, ...timing };
  }

  /** Something the warm-up follows may have changed: schedules it again when it did. */
  changed(): void {
    const tabs = this.host.tabs();
    const trigger = warmTrigger({
      tabs: tabs.map((tab) => tab.path),
      activePath: this.host.activePath(),
      filters: tabs.map((tab) => this.host.filterOf(tab.path)),
      pageSize: WARM_PAGE_SIZE,
      workspaceVersion: this.host.workspaceVersion(),
    });
    if (trigger === this.trigger) return;
    this.trigger = trigger;
    this.cancelTimers();
    for (const path of [...this.warmed.keys()]) if (!tabs.some((tab) => tab.path === path)) this.warmed.delete(path);
    if (tabs.length < 2) return;
    this.delay = this.timing.setTimer(() => {
      this.delay = null;
      this.cancelIdle = this.timing.whenIdle(() => {
        this.cancelIdle = null;
        void this.run();
      }, WARM_UP_IDLE_TIMEOUT_MS);
    }, WARM_UP_DELAY_MS);
  }

  stop(): void {
    this.cancelTimers();
    this.trigger = null;
  }

  /** True while a tab is being warmed (tests and the activity line). */
  get busy(): boolean {
    return this.running;
  }

  private cancelTimers(): void {
    this.epoch += 1;
    if (this.delay !== null) this.timing.clearTimer(this.delay);
    this.delay = null;
    this.cancelIdle?.();
    this.cancelIdle = null;
  }

  async run(): Promise<void> {
    if (this.running) {
      this.again = true;
      return;
    }
    this.running = true;
    const epoch = this.epoch;
    try {
      for (const tab of backgroundTabs(this.host)) {
        if (epoch !== this.epoch) return;
        const filter = this.host.filterOf(tab.path);
        const version = warmVersion(this.host.workspaceVersion(), filter);
        if (this.warmed.get(tab.path) === version) continue;
        if (await this.warm(tab, filter, epoch)) this.warmed.set(tab.path, version);
      }
    } finally {
      this.running = false;
      if (this.again) {
        this.again = false;
        void this.run();
      }
    }
  }

  // One tab, one call after another; false when a change stopped it or the tab went away.
  private async warm(tab: RepositorySnapshot, filter: string, epoch: number): Promise<boolean> {
    const path = tab.path;
    const current = () => epoch === this.epoch && isOpenInBackground(this.host, path);
    const kept = this.host.keptHistory(path);
    let snapshot: RepositorySnapshot = tab;

    const references = await this.backend.queryRepositoryReferences({ path, query: WARM_REFERENCE_QUERY }).catch(() => null);
    if (!current()) return false;

    let history: KeptHistory | null = null;
    try {
      const page = await this.backend.queryCommitHistory({
        path,
        query: filter,
        cursor: null,
        limit: WARM_PAGE_SIZE,
        generation: this.timing.now(),
        pinnedBranches: [...this.host.pinnedOf(path)],
      });
      history = historyAfterFirstPage(kept, filter, { commits: page.commits ?? [], nextCursor: page.nextCursor ?? null });
      if (page.repository) snapshot = page.repository;
    } catch {
      // The kept rows stay when they were loaded with this filter.
    }
    if (!current()) return false;

    let status: WarmedData["status"] = { error: BARE_REPOSITORY_ERROR };
    let stashes: StashEntry[] | null = [];
    if (!tab.isBare) {
      try {
        const answer = await this.backend.queryWorkingTreeStatus(path, this.timing.now(), true);
        status = { entries: answer.entries ?? [] };
        if (answer.repository) snapshot = answer.repository;
      } catch (failure) {
        status = { error: inlineFailureText(failure) };
      }
      if (!current()) return false;
      stashes = await this.backend.listStashes({ path }).then(
        (answer) => (Array.isArray(answer) ? answer : null),
        () => null,
      );
      if (!current()) return false;
    }

    const view = warmedView(this.host.cachedView(path), kept, {
      path,
      filter,
      headCommit: headCommitOf(snapshot),
      bare: tab.isBare,
      referenceFilter: WARM_REFERENCE_QUERY,
      references,
      history,
      status,
      stashes,
    });
    this.host.storeView(path, view);
    if (history) this.host.keepHistory(path, history);
    if (status && "entries" in status) this.host.recordStatus(path, status.entries);
    else if (tab.isBare) this.host.recordStatus(path, []);
    this.host.replaceTab(snapshot);
    return true;
  }
}
