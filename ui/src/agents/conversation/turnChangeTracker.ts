// The "File changes" card of one turn. Before the turn is sent a baseline snapshot is taken;
// while it runs the tree is read again every 2 s, and when it ends once more. Refreshes never
// overlap: one asked for while another runs is skipped, except the final one, which runs after.
import type { Activity, ActivityStatus } from "./conversationTypes";
import { changedFiles, sameSnapshot, type TurnSnapshot } from "./turnChanges";
import { takeSnapshot, type SnapshotSource } from "./turnSnapshot";

export const TURN_REFRESH_MS = 2000;
export const TURN_CHANGES_LABEL = "File changes";
export const TURN_CHANGES_TITLE = "Changes from this turn";

export interface TurnChangeDeps extends SnapshotSource {
  setInterval(run: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
  now(): number;
  /** Adds the card or replaces the one with the same id. */
  upsertActivity(activity: Activity): void;
  removeActivity(id: string): void;
  /** The working tree changed between two refreshes. */
  repositoryChanged(): void;
  /** A snapshot failed; shown as the conversation's error line. */
  reportError(error: unknown): void;
}

export class TurnChangeTracker {
  private baseline: TurnSnapshot | null = null;
  private previous: TurnSnapshot | null = null;
  private reported = new Set<string>();
  private activityId: string | null = null;
  private status: ActivityStatus = "inProgress";
  private timer: unknown = null;
  private running: Promise<void> | null = null;
  private finalQueued: Promise<void> | null = null;
  private disposed = false;

  constructor(
    private readonly repositoryPath: string,
    private readonly deps: TurnChangeDeps,
  ) {}

  /** Before a turn is sent: the baseline, then a refresh every 2 s. */
  async begin(): Promise<void> {
    this.stopTimer();
    await (this.finalQueued ?? this.running);
    if (this.disposed) return;
    this.reported = new Set();
    this.activityId = `turn-changes-${this.deps.now()}`;
    this.status = "inProgress";
    try {
      this.baseline = await takeSnapshot(this.deps, this.repositoryPath, null);
    } catch (error) {
      this.baseline = null;
      this.deps.reportError(error);
      return;
    }
    this.previous = this.baseline;
    if (this.disposed) return;
    this.timer = this.deps.setInterval(() => void this.refresh(), TURN_REFRESH_MS);
  }

  /** A path the agent said it changed: its patch is read again on every refresh. */
  reportPath(path: string): void {
    this.reported.add(path);
  }

  /** The turn completed or failed: the timer stops and a last refresh runs. */
  finish(): Promise<void> {
    this.stopTimer();
    if (!this.baseline) return Promise.resolve();
    this.status = "completed";
    return this.refresh(true);
  }

  /** Stops tracking without a last refresh (the send failed). */
  abandon(): void {
    this.stopTimer();
    this.baseline = null;
  }

  dispose(): void {
    this.disposed = true;
    this.stopTimer();
  }

  get tracking(): boolean {
    return this.baseline !== null;
  }

  /** Reads the tree and updates the card; `final` waits for a running refresh instead of skipping. */
  refresh(final = false): Promise<void> {
    if (this.running) {
      if (!final) return this.running;
      this.finalQueued ??= this.running.then(() => {
        this.finalQueued = null;
        return this.refresh(true);
      });
      return this.finalQueued;
    }
    const run = this.update().finally(() => {
      this.running = null;
    });
    this.running = run;
    return run;
  }

  private async update(): Promise<void> {
    const baseline = this.baseline;
    const id = this.activityId;
    const status = this.status;
    if (!baseline || !id || this.disposed) return;
    let snapshot: TurnSnapshot;
    try {
      snapshot = await takeSnapshot(this.deps, this.repositoryPath, baseline, this.reported);
    } catch (error) {
      this.deps.reportError(error);
      return;
    }
    if (this.disposed || this.baseline !== baseline) return;
    if (this.previous && !sameSnapshot(this.previous, snapshot)) this.deps.repositoryChanged();
    this.previous = snapshot;
    const files = changedFiles(baseline, snapshot);
    if (files.length === 0) this.deps.removeActivity(id);
    else this.deps.upsertActivity({ id, kind: "fileChange", title: TURN_CHANGES_TITLE, status, files });
  }

  private stopTimer(): void {
    if (this.timer === null) return;
    this.deps.clearInterval(this.timer);
    this.timer = null;
  }
}
