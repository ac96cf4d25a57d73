// The hosting repository snapshots the sections show: one shared request per repository,
// snapshots reused while fresh, pending actions reconciled on every load, and the refresh that
// follows a push until GitHub shows the pushed heads.
import type { HostingRefreshRequest } from "../ipc/hostingRefresh";
import type { HostingRepositoryView } from "./hostingRecords";
import type { PendingActions } from "./pendingActions";
import { createKeyedListeners } from "./keyedListeners";
import { isActiveRun } from "./runHelpers";

export const HOSTING_CACHE_LIMIT = 32;
export const FRESH_WHILE_ACTIVE_MS = 10_000;
export const FRESH_MS = 60_000;
const PUSH_REFRESH_ATTEMPTS = 3;
const PUSH_REFRESH_WAIT_MS = 1_500;

export function hostingKey(provider: string, repository: string): string {
  return `${provider}:${repository.toLowerCase()}`;
}

interface Entry {
  snapshot: HostingRepositoryView | null;
  fetchedAt: number | null;
  inFlight: Promise<HostingRepositoryView> | null;
}

export interface HostingCacheDependencies {
  query(provider: string, repository: string): Promise<HostingRepositoryView>;
  now(): number;
  wait(ms: number): Promise<void>;
  pending: PendingActions;
}

function hasActiveRun(snapshot: HostingRepositoryView): boolean {
  return snapshot.workflows.some((workflow) => workflow.runs.some(isActiveRun));
}

export function createHostingCache(dependencies: HostingCacheDependencies) {
  const entries = new Map<string, Entry>();
  const listeners = createKeyedListeners<HostingRepositoryView>();

  const evict = () => {
    const removable = [...entries.entries()]
      .filter(([key, entry]) => entry.inFlight === null && !listeners.has(key))
      .sort(([, a], [, b]) => (a.fetchedAt ?? 0) - (b.fetchedAt ?? 0));
    let excess = entries.size - HOSTING_CACHE_LIMIT;
    for (const [key] of removable) {
      if (excess <= 0) break;
      entries.delete(key);
      excess -= 1;
    }
  };

  const load = (provider: string, repository: string, force = false): Promise<HostingRepositoryView> => {
    const key = hostingKey(provider, repository);
    const entry = entries.get(key);
    if (entry?.inFlight) return entry.inFlight;
    if (!force && entry?.snapshot && entry.fetchedAt !== null) {
      const fresh = hasActiveRun(entry.snapshot) ? FRESH_WHILE_ACTIVE_MS : FRESH_MS;
      if (dependencies.now() - entry.fetchedAt < fresh) return Promise.resolve(entry.snapshot);
    }
    const previous: Entry = entry ? { ...entry } : { snapshot: null, fetchedAt: null, inFlight: null };
    const request = dependencies.query(provider, repository).then(
      (snapshot) => {
        entries.set(key, { snapshot, fetchedAt: dependencies.now(), inFlight: null });
        dependencies.pending.reconcile(key, snapshot.workflows);
        listeners.notify(key, snapshot);
        evict();
        return snapshot;
      },
      (failure: unknown) => {
        if (previous.snapshot === null && previous.fetchedAt === null) entries.delete(key);
        else entries.set(key, { ...previous, inFlight: null });
        throw failure;
      },
    );
    entries.set(key, { ...previous, inFlight: request });
    return request;
  };

  const markStale = (key: string) => {
    const entry = entries.get(key);
    if (entry) entry.fetchedAt = null;
  };

  return {
    load,
    cached(provider: string, repository: string): HostingRepositoryView | null {
      return entries.get(hostingKey(provider, repository))?.snapshot ?? null;
    },
    inFlight(provider: string, repository: string): boolean {
      return entries.get(hostingKey(provider, repository))?.inFlight != null;
    },
    subscribe: (provider: string, repository: string, listener: (snapshot: HostingRepositoryView) => void) => listeners.subscribe(hostingKey(provider, repository), listener),
    size: () => entries.size,
    // Loads again until every pushed branch's pull request shows the pushed head.
    async refreshAfterPush(request: Pick<HostingRefreshRequest, "provider" | "repository" | "branches">): Promise<void> {
      const key = hostingKey(request.provider, request.repository);
      markStale(key);
      const running = entries.get(key)?.inFlight;
      if (running) await running.catch(() => undefined);
      for (let attempt = 1; attempt <= PUSH_REFRESH_ATTEMPTS && listeners.has(key); attempt += 1) {
        const snapshot = await load(request.provider, request.repository, true);
        const behind = request.branches.some(({ branch, head }) =>
          head !== null && snapshot.pullRequests.some((pull) => pull.branch === branch && pull.headSha.toLowerCase() !== head.toLowerCase()),
        );
        if (!behind) return;
        markStale(key);
        if (attempt < PUSH_REFRESH_ATTEMPTS) await dependencies.wait(PUSH_REFRESH_WAIT_MS);
      }
    },
  };
}

export type HostingCache = ReturnType<typeof createHostingCache>;
