// Keeps the dirty marks and kept entries of the tabs in the background current: every 60 s,
// while more than one tab is open, the status of each other tab that has a kept view and is
// not bare is read (shared with a request in flight), one tab at a time. The timer belongs to
// the tab list: a change of it starts the wait again and stops a round after its current read.
import { queryWorkingTreeStatus, type WorkingTreeStatus } from "../ipc";
import type { CommandWrappers } from "../ipc/commandWrappers";
import { backgroundTabs, headCommitOf, isOpenInBackground, type BackgroundTabsHost } from "./backgroundTabs";
import { statusRefreshedView } from "./warmUpRules";
import { sameEntries } from "./workingTreeModel";

export const OTHER_TABS_STATUS_INTERVAL_MS = 60_000;

export class OtherTabsStatus {
  private timer: ReturnType<typeof setInterval> | null = null;
  private running = false;
  private generation = 0;
  private tabList: string | null = null;
  // Raised whenever the timer is replaced; a round of an older value stops.
  private epoch = 0;

  constructor(
    private readonly host: BackgroundTabsHost,
    private readonly backend: Pick<CommandWrappers, "queryWorkingTreeStatus"> = { queryWorkingTreeStatus },
  ) {}

  /** The tab list or the active tab may have changed: the timer starts again when they did. */
  changed(): void {
    const tabs = this.host.tabs().map((tab) => tab.path);
    const tabList = JSON.stringify([tabs, this.host.activePath()]);
    if (tabList === this.tabList) return;
    this.tabList = tabList;
    this.stopTimer();
    if (tabs.length < 2) return;
    this.timer = setInterval(() => void this.run(), OTHER_TABS_STATUS_INTERVAL_MS);
  }

  stop(): void {
    this.stopTimer();
    this.tabList = null;
  }

  private stopTimer(): void {
    this.epoch += 1;
    if (this.timer !== null) clearInterval(this.timer);
    this.timer = null;
  }

  async run(): Promise<void> {
    if (this.running) return;
    this.running = true;
    const epoch = this.epoch;
    try {
      for (const tab of backgroundTabs(this.host)) {
        if (epoch !== this.epoch) break;
        if (tab.isBare || !this.host.cachedView(tab.path)) continue;
        let answer: WorkingTreeStatus;
        try {
          answer = await this.backend.queryWorkingTreeStatus(tab.path, ++this.generation, true);
        } catch {
          continue; // A background tab that cannot be read keeps its mark.
        }
        if (!isOpenInBackground(this.host, tab.path)) continue;
        this.apply(tab.path, answer);
      }
    } finally {
      this.running = false;
    }
  }

  private apply(path: string, answer: WorkingTreeStatus): void {
    const entries = answer.entries ?? [];
    this.host.recordStatus(path, entries);
    const cached = this.host.cachedView(path);
    const snapshot = answer.repository ?? this.host.tabs().find((tab) => tab.path === path);
    if (cached) {
      const unchanged = cached.workingTree.error === null && sameEntries(cached.workingTree.entries, entries);
      if (!unchanged) {
        const head = snapshot ? headCommitOf(snapshot) : null;
        this.host.storeView(path, statusRefreshedView(cached, this.host.keptHistory(path), this.host.filterOf(path), head, entries));
      }
    }
    if (answer.repository) this.host.replaceTab(answer.repository);
  }
}
