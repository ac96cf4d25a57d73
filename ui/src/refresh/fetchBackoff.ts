// When the next automatic fetch of a repository and remote set may run.
import type { RepositorySnapshot } from "../repository/types";
import { MINUTE_MS } from "./automationClock";

export const FETCH_BACKOFF_MAX_KEYS = 256;

export interface FetchBackoffEntry {
  pending: boolean;
  failures: number;
  nextAttemptAt: number; // Infinity: paused until the key changes or the interface restarts
}

export function fetchKey(repository: Pick<RepositorySnapshot, "gitCommonDirectory" | "gitDirectory" | "path" | "remotes">): string {
  return JSON.stringify([repository.gitCommonDirectory ?? repository.gitDirectory ?? repository.path, repository.remotes]);
}

// The wait after the n-th failure in a row: 5, 10, 20, then 30 minutes.
export function backoffDelay(failures: number, minute: number = MINUTE_MS): number {
  return Math.min(5 * 2 ** (failures - 1), 30) * minute;
}

export class FetchBackoffTable {
  // Insertion order is age: the first key is the oldest.
  private readonly entries = new Map<string, FetchBackoffEntry>();

  get(key: string): FetchBackoffEntry | undefined {
    return this.entries.get(key);
  }

  get size(): number {
    return this.entries.size;
  }

  // Marks the key pending and answers true when a fetch may start now.
  tryBegin(key: string, now: number): boolean {
    const entry = this.entries.get(key);
    if (entry) {
      if (entry.pending || now < entry.nextAttemptAt) return false;
      entry.pending = true;
      return true;
    }
    if (this.entries.size >= FETCH_BACKOFF_MAX_KEYS) {
      const evictable = [...this.entries].find(([, value]) => !value.pending);
      if (!evictable) return false;
      this.entries.delete(evictable[0]);
    }
    this.entries.set(key, { pending: true, failures: 0, nextAttemptAt: 0 });
    return true;
  }

  succeeded(key: string): void {
    this.entries.delete(key);
  }

  failed(key: string, now: number, authentication: boolean, minute: number = MINUTE_MS): void {
    const entry = this.entries.get(key) ?? { pending: false, failures: 0, nextAttemptAt: 0 };
    entry.pending = false;
    entry.failures = Math.min(entry.failures + 1, 4);
    entry.nextAttemptAt = authentication ? Infinity : now + backoffDelay(entry.failures, minute);
    this.entries.set(key, entry);
  }

  // A manual fetch that succeeded lifts any wait or pause for its key.
  clear(key: string): void {
    const entry = this.entries.get(key);
    if (entry && !entry.pending) this.entries.delete(key);
  }
}
