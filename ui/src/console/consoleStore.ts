// The operation console's state: the active repository's log, read once per repository
// change and every 750 ms while the console is open, plus the long-run notice.
import { cancelGitOperation, clearGitOperationLog, queryGitOperationLog } from "../ipc";
import { readConsoleOpen, writeConsoleOpen } from "../preferences/preferences";
import type { GitOperationLogEntry } from "../repository/types";
import { CONSOLE_POLL_INTERVAL_MS, LongOperationNotices, NOTICE_WITHDRAW_MS, sameLog } from "./consoleModel";

export interface ConsoleState {
  path: string | null;
  entries: readonly GitOperationLogEntry[];
  open: boolean;
  hideAutomatic: boolean;
  notice: number | null;
}

export interface ConsoleStoreOptions {
  now?: () => number;
  query?: (path: string) => Promise<unknown>;
}

export class ConsoleStore {
  private state: ConsoleState = { path: null, entries: [], open: readConsoleOpen(), hideAutomatic: true, notice: null };
  private readonly listeners = new Set<() => void>();
  private readonly notices = new LongOperationNotices();
  private poller: ReturnType<typeof setInterval> | null = null;
  private noticeTimer: ReturnType<typeof setTimeout> | null = null;
  private epoch = 0;
  private readonly now: () => number;
  private readonly query: (path: string) => Promise<unknown>;

  constructor(options: ConsoleStoreOptions = {}) {
    this.now = options.now ?? (() => Date.now());
    this.query = options.query ?? ((path) => queryGitOperationLog({ path }));
  }

  getState = (): ConsoleState => this.state;
  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(patch: Partial<ConsoleState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of this.listeners) listener();
  }

  setRepository(path: string | null): void {
    if (path === this.state.path) return;
    this.set({ path });
    this.restartPolling();
  }

  setOpen(open: boolean): void {
    writeConsoleOpen(open);
    if (open === this.state.open) return;
    this.set({ open });
    this.restartPolling();
  }

  setHideAutomatic(hideAutomatic: boolean): void {
    this.set({ hideAutomatic });
  }

  dismissNotice(): void {
    this.notices.dismiss();
    this.set({ notice: null });
  }

  stop(): void {
    this.epoch += 1;
    if (this.poller !== null) clearInterval(this.poller);
    if (this.noticeTimer !== null) clearTimeout(this.noticeTimer);
    this.poller = null;
    this.noticeTimer = null;
  }

  private restartPolling(): void {
    this.stop();
    const path = this.state.path;
    if (!path) {
      this.applyEntries([]);
      return;
    }
    const epoch = this.epoch;
    const poll = () => void this.read(path, epoch);
    poll();
    if (this.state.open) this.poller = setInterval(poll, CONSOLE_POLL_INTERVAL_MS);
  }

  // A reply that arrives after the repository or the open flag changed is dropped.
  private async read(path: string, epoch: number): Promise<void> {
    try {
      const entries = await this.query(path);
      if (epoch !== this.epoch || !Array.isArray(entries)) return;
      this.applyEntries(entries as GitOperationLogEntry[]);
    } catch {
      // A failed read leaves the entries as they were.
    }
  }

  // Reads the active repository's log now (before and after actions that run git).
  async refreshOperationLog(path: string): Promise<void> {
    if (path !== this.state.path) return;
    await this.read(path, this.epoch);
  }

  private applyEntries(entries: readonly GitOperationLogEntry[]): void {
    const changed = !sameLog(this.state.entries, entries);
    const notice = this.notices.update(entries, this.now());
    if (changed || notice !== this.state.notice) this.set({ entries: changed ? entries : this.state.entries, notice });
    if (notice !== null && this.noticeTimer === null) {
      this.noticeTimer = setTimeout(() => {
        this.noticeTimer = null;
        this.notices.expire(this.now());
        this.set({ notice: this.notices.notice });
      }, NOTICE_WITHDRAW_MS);
    }
  }

  async cancel(entry: GitOperationLogEntry): Promise<void> {
    const path = this.state.path;
    if (!path || entry.completed) return;
    try {
      await cancelGitOperation({ path, id: entry.id });
    } catch {
      return;
    }
    await this.refreshOperationLog(path);
  }

  async clear(): Promise<void> {
    const path = this.state.path;
    if (!path) return;
    try {
      await clearGitOperationLog({ path });
      this.set({ entries: [] });
    } catch {
      // The entries stay on screen.
    }
  }
}
