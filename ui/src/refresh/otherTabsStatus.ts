// Keeps the dirty marks of the tabs in the background current: every 60 s the status of each
// other open repository is read (shared with a request in flight), one tab at a time.
import { queryWorkingTreeStatus } from "../ipc";
import type { WorkingTreeStatusEntry } from "../repository/types";
import type { WorkspaceStore } from "../store/workspaceStore";

export const OTHER_TABS_STATUS_INTERVAL_MS = 60_000;

export class OtherTabsStatus {
  private timer: ReturnType<typeof setInterval> | null = null;
  private running = false;
  private generation = 0;

  constructor(
    private readonly store: WorkspaceStore,
    private readonly query: (path: string, generation: number) => Promise<unknown> = (path, generation) =>
      queryWorkingTreeStatus(path, generation, true),
  ) {}

  start(): void {
    this.stop();
    this.timer = setInterval(() => void this.run(), OTHER_TABS_STATUS_INTERVAL_MS);
  }

  stop(): void {
    if (this.timer !== null) clearInterval(this.timer);
    this.timer = null;
  }

  async run(): Promise<void> {
    if (this.running) return;
    this.running = true;
    try {
      const state = this.store.getState();
      const others = state.tabs.filter((tab) => tab.path !== state.activeRepository?.path && !tab.isBare);
      for (const tab of others) {
        if (this.timer === null) break;
        try {
          const result = (await this.query(tab.path, ++this.generation)) as { entries?: WorkingTreeStatusEntry[] };
          this.store.recordWorkingTreeSnapshot(tab.path, result.entries ?? []);
        } catch {
          // A background tab that cannot be read keeps its mark.
        }
      }
    } finally {
      this.running = false;
    }
  }
}
