// The merged pull requests of a repository for the history's and the branches' marks: one
// load of the recent history, then windows from the last checkpoint, with back-off on failure.
import { inlineFailureText } from "../../ipc/failurePresentation";
import type { MergedPullRequest, MergedPullRequestsPage } from "./pullRequestRecords";

export const MERGED_RECHECK_MS = 30 * 60_000;
export const MERGED_OVERLAP_MS = 60 * 60_000;
export const MERGED_KEPT = 1_000;
export const MERGED_ENTRIES = 32;
export const REPEATED_CURSOR = "GitHub returned a repeated merged-PR update cursor.";

export interface MergedState {
  pulls: MergedPullRequest[];
  complete: boolean;
  fetchedAt: number | null;
  error: string | null;
}

interface OpenWindow {
  since: string;
  until: string;
  cursor: string | null;
  checkedThrough: number;
  recordsComplete: boolean;
}

interface Entry {
  state: MergedState;
  checkpoint: number | null;
  window: OpenWindow | null;
  historyComplete: boolean;
  failures: number;
  retryAfter: number;
  lastAttempt: number | null;
  inFlight: Promise<MergedState> | null;
}

export interface MergedQuery {
  since: string | null;
  until: string | null;
  cursor: string | null;
}

export interface MergedLoaderOptions {
  query(repository: string, window: MergedQuery): Promise<MergedPullRequestsPage>;
  now(): number;
}

/** UTC to the second, ending "Z". */
export const utcSeconds = (ms: number) => new Date(ms).toISOString().replace(/\.\d{3}Z$/, "Z");

const mergeTime = (pull: MergedPullRequest) => pull.merged.mergedAt;

export const backoffMinutes = (failures: number) => Math.min(30, 2 ** (failures - 1));

export function createMergedPullRequestsLoader(options: MergedLoaderOptions) {
  const entries = new Map<string, Entry>();
  const listeners = new Set<(repository: string, state: MergedState) => void>();

  function entryOf(repository: string): Entry {
    const key = repository.toLowerCase();
    let entry = entries.get(key);
    if (!entry) {
      entry = {
        state: { pulls: [], complete: false, fetchedAt: null, error: null },
        checkpoint: null,
        window: null,
        historyComplete: false,
        failures: 0,
        retryAfter: 0,
        lastAttempt: null,
        inFlight: null,
      };
      entries.set(key, entry);
      for (const old of entries.keys()) {
        if (entries.size <= MERGED_ENTRIES) break;
        if (!entries.get(old)?.inFlight) entries.delete(old);
      }
    }
    return entry;
  }

  function absorb(entry: Entry, page: MergedPullRequestsPage): void {
    const byAddress = new Map(entry.state.pulls.map((pull) => [pull.url, pull]));
    for (const pull of page.pullRequests) byAddress.set(pull.url, pull);
    const sorted = [...byAddress.values()].sort((a, b) => (mergeTime(a) < mergeTime(b) ? 1 : mergeTime(a) > mergeTime(b) ? -1 : 0));
    if (sorted.length > MERGED_KEPT) entry.historyComplete = false;
    entry.state = { ...entry.state, pulls: sorted.slice(0, MERGED_KEPT) };
  }

  async function run(repository: string, entry: Entry, started: number): Promise<void> {
    if (entry.checkpoint === null) {
      const page = await options.query(repository, { since: null, until: null, cursor: null });
      entry.historyComplete = page.complete && page.recordsComplete;
      absorb(entry, page);
      entry.checkpoint = started;
      return;
    }
    if (entry.window === null) {
      const since = Math.min(started, Math.max(0, entry.checkpoint - MERGED_OVERLAP_MS));
      entry.window = { since: utcSeconds(since), until: utcSeconds(started), cursor: null, checkedThrough: since, recordsComplete: true };
    }
    const window = entry.window;
    for (;;) {
      const page = await options.query(repository, { since: window.since, until: window.until, cursor: window.cursor });
      if (page.nextCursor !== null && page.nextCursor === window.cursor) throw new Error(REPEATED_CURSOR);
      absorb(entry, page);
      window.recordsComplete &&= page.recordsComplete;
      if (page.nextCursor === null) break;
      window.cursor = page.nextCursor;
    }
    entry.checkpoint = Date.parse(window.until);
    entry.historyComplete &&= window.recordsComplete;
    entry.window = null;
  }

  function publish(repository: string, entry: Entry): MergedState {
    entry.state = { ...entry.state, complete: entry.historyComplete && entry.window === null };
    for (const listener of [...listeners]) listener(repository, entry.state);
    return entry.state;
  }

  return {
    state: (repository: string): MergedState | null => entries.get(repository.toLowerCase())?.state ?? null,
    subscribe(listener: (repository: string, state: MergedState) => void): () => void {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    load(repository: string, force = false): Promise<MergedState> {
      const entry = entryOf(repository);
      if (entry.inFlight) return entry.inFlight;
      const now = options.now();
      if (now < entry.retryAfter || (!force && entry.lastAttempt !== null && now - entry.lastAttempt < MERGED_RECHECK_MS)) return Promise.resolve(entry.state);
      entry.lastAttempt = now;
      const request = run(repository, entry, now).then(
        () => {
          entry.failures = 0;
          entry.retryAfter = 0;
          entry.state = { ...entry.state, fetchedAt: options.now(), error: null };
        },
        (failure: unknown) => {
          entry.failures += 1;
          entry.retryAfter = options.now() + backoffMinutes(entry.failures) * 60_000;
          entry.state = { ...entry.state, error: inlineFailureText(failure) };
        },
      );
      entry.inFlight = request.then(() => {
        entry.inFlight = null;
        return publish(repository, entry);
      });
      return entry.inFlight;
    },
  };
}

export type MergedPullRequestsLoader = ReturnType<typeof createMergedPullRequestsLoader>;

/** The note under the branch tree, or null. */
export function mergedBadgeNote(state: MergedState | null): string | null {
  if (!state) return null;
  if (state.error !== null) return state.fetchedAt !== null || state.pulls.length > 0 ? "Merged PR badges: cached data; refresh unavailable." : "Merged PR badges: unavailable.";
  if (state.fetchedAt !== null && !state.complete) return "Merged PR history is partial.";
  return null;
}
