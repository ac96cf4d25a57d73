// The operation console's rules: entry states, filtering, height and the long-run notice.
import type { GitOperationLogEntry } from "../repository/types";

export const CONSOLE_POLL_INTERVAL_MS = 750;
export const CONSOLE_DEFAULT_HEIGHT = 132;
export const CONSOLE_MIN_HEIGHT = 96;
export const CONSOLE_CHROME_HEIGHT = 58;
export const CONSOLE_KEY_STEP = 12;
export const STICK_TO_BOTTOM_DISTANCE = 24;
export const NOTICE_AFTER_MS = 3_000;
export const NOTICE_WITHDRAW_MS = 10_000;

export type EntryState = "running" | "cancelled" | "done" | "failed";

// A log entry keeps the display text of its run's error, so a cancelled one's output begins with
// the reason after the prefix of its kind, or without one.
const CANCELLED_OUTPUT = "Git operation cancelled.";
const cancelledOutput = (output: string): boolean => output.startsWith(CANCELLED_OUTPUT) || output.startsWith(`Git failed: ${CANCELLED_OUTPUT}`);

export function entryState(entry: GitOperationLogEntry): EntryState {
  if (!entry.completed) return "running";
  if (!entry.succeeded && cancelledOutput(entry.output)) return "cancelled";
  return entry.succeeded ? "done" : "failed";
}

/** The output an entry shows: a cancel is no failure, so it shows without the failure prefix. */
export function shownOutput(entry: GitOperationLogEntry): string {
  return entryState(entry) === "cancelled" && entry.output.startsWith("Git failed: ") ? entry.output.slice("Git failed: ".length) : entry.output;
}

export function visibleEntries(entries: readonly GitOperationLogEntry[], hideAutomatic: boolean): GitOperationLogEntry[] {
  return hideAutomatic ? entries.filter((entry) => !entry.automatic || !entry.completed) : [...entries];
}

const ENTRY_FIELDS = ["id", "repositoryPath", "command", "succeeded", "output", "finishedAt", "automatic", "completed"] as const;

export function sameLog(left: readonly GitOperationLogEntry[], right: readonly GitOperationLogEntry[]): boolean {
  return left.length === right.length && left.every((entry, i) => ENTRY_FIELDS.every((field) => entry[field] === right[i][field]));
}

export function clampConsoleHeight(height: number, windowHeight: number | null): number {
  const floor = Math.max(CONSOLE_MIN_HEIGHT, Math.round(height));
  if (windowHeight === null || windowHeight < CONSOLE_MIN_HEIGHT + CONSOLE_CHROME_HEIGHT) return floor;
  return Math.min(Math.max(CONSOLE_MIN_HEIGHT, windowHeight - CONSOLE_CHROME_HEIGHT), floor);
}

export function isNearBottom(scrollHeight: number, scrollTop: number, clientHeight: number): boolean {
  return scrollHeight - scrollTop - clientHeight < STICK_TO_BOTTOM_DISTANCE;
}

// Tracks running entries and raises one notice per entry that runs for 3 s.
export class LongOperationNotices {
  private readonly firstSeen = new Map<number, number>();
  private readonly announced = new Set<number>();
  private current: { id: number; shownAt: number } | null = null;

  get notice(): number | null {
    return this.current?.id ?? null;
  }

  // Evaluated whenever the entries change (and on a timer, so the 10 s withdrawal happens).
  update(entries: readonly GitOperationLogEntry[], now: number): number | null {
    const pending = new Set<number>();
    let candidate: number | null = null;
    for (const entry of entries) {
      if (entry.completed) continue;
      pending.add(entry.id);
      if (!this.firstSeen.has(entry.id)) this.firstSeen.set(entry.id, now);
      const seen = this.firstSeen.get(entry.id)!;
      if (candidate === null && now - seen >= NOTICE_AFTER_MS && !this.announced.has(entry.id)) candidate = entry.id;
    }
    for (const id of [...this.firstSeen.keys()]) if (!pending.has(id)) this.firstSeen.delete(id);
    if (this.current && (!pending.has(this.current.id) || now - this.current.shownAt >= NOTICE_WITHDRAW_MS)) {
      this.current = null;
    } else if (!this.current && candidate !== null) {
      this.current = { id: candidate, shownAt: now };
      this.announced.add(candidate);
    }
    return this.notice;
  }

  expire(now: number): void {
    if (this.current && now - this.current.shownAt >= NOTICE_WITHDRAW_MS) this.current = null;
  }

  dismiss(): void {
    this.current = null;
  }
}
