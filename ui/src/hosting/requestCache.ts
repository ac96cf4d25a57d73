// A small cache of backend answers per key: fresh for a lifetime while the revision stays the
// same, requests in flight shared, a failure not kept, the oldest entries dropped over the limit.
export interface RequestCacheOptions {
  lifetimeMs: number;
  limit: number;
  now(): number;
}

interface Entry<V> {
  revision: string;
  at: number;
  request: Promise<V>;
}

export function createRequestCache<V>(options: RequestCacheOptions) {
  const entries = new Map<string, Entry<V>>();
  return {
    load(key: string, revision: string, query: () => Promise<V>, force = false): Promise<V> {
      const entry = entries.get(key);
      const now = options.now();
      if (entry && !force && entry.revision === revision && now - entry.at < options.lifetimeMs) return entry.request;
      const request = query().catch((failure: unknown) => {
        if (entries.get(key)?.request === request) entries.delete(key);
        throw failure;
      });
      entries.delete(key);
      entries.set(key, { revision, at: now, request });
      for (const oldest of entries.keys()) {
        if (entries.size <= options.limit) break;
        entries.delete(oldest);
      }
      return request;
    },
    size: () => entries.size,
  };
}
