// Behind-by and unresolved-comment counts of pull requests, asked in batches of 25 and kept per
// base branch and head commit.
import type { HostingPrComparisonRequest, PullRequestComparison } from "./pullRequestRecords";

export const COMPARISON_BATCH = 25;
export const COMPARISON_LIFETIME_MS = 60_000;
export const COMPARISON_ENTRIES = 500;
export const MISSING_COMPARISON = "GitHub comparison result was missing a requested PR.";

export type ComparisonState = { kind: "unknown" } | { kind: "known"; comparison: PullRequestComparison } | { kind: "failed" };

interface Entry {
  fetchedAt: number;
  expired: boolean;
  state: ComparisonState;
  request: Promise<void>;
}

export const comparisonKey = (request: HostingPrComparisonRequest) =>
  `github:${request.repository.toLowerCase()}#${request.number}:${request.baseRefName}:${request.headSha}`;

export interface ComparisonCacheOptions {
  query(requests: HostingPrComparisonRequest[]): Promise<PullRequestComparison[]>;
  now(): number;
}

export function createComparisonCache(options: ComparisonCacheOptions) {
  const entries = new Map<string, Entry>();

  const fresh = (entry: Entry | undefined) => entry !== undefined && !entry.expired && options.now() - entry.fetchedAt < COMPARISON_LIFETIME_MS;

  function evict(): void {
    for (const key of entries.keys()) {
      if (entries.size <= COMPARISON_ENTRIES) break;
      entries.delete(key);
    }
  }

  function askBatch(batch: HostingPrComparisonRequest[]): Promise<void> {
    const keys = batch.map(comparisonKey);
    const request = options.query(batch).then(
      (answers) => {
        const found = new Map(answers.map((answer) => [`${answer.repository.toLowerCase()}#${answer.number}`, answer]));
        const all = batch.every((wanted) => found.has(`${wanted.repository.toLowerCase()}#${wanted.number}`));
        batch.forEach((wanted, index) => {
          const entry = entries.get(keys[index]);
          if (!entry || entry.request !== request) return;
          const answer = found.get(`${wanted.repository.toLowerCase()}#${wanted.number}`);
          entry.state = all && answer ? { kind: "known", comparison: answer } : { kind: "failed" };
        });
        if (!all) throw new Error(MISSING_COMPARISON);
      },
      (failure: unknown) => {
        for (const key of keys) {
          const entry = entries.get(key);
          if (entry?.request === request) entry.state = { kind: "failed" };
        }
        throw failure;
      },
    );
    for (const key of keys) {
      const previous = entries.get(key);
      entries.delete(key);
      entries.set(key, { fetchedAt: options.now(), expired: false, state: previous?.state.kind === "known" ? previous.state : { kind: "unknown" }, request });
    }
    evict();
    return request;
  }

  return {
    /** Asks for the requests that have no fresh entry, one backend call per batch of 25. */
    ensure(requests: readonly HostingPrComparisonRequest[]): Promise<PromiseSettledResult<void>[]> {
      const seen = new Set<string>();
      const missing = requests.filter((request) => {
        const key = comparisonKey(request);
        if (seen.has(key) || fresh(entries.get(key))) return false;
        seen.add(key);
        return true;
      });
      const batches: Promise<void>[] = [];
      for (let start = 0; start < missing.length; start += COMPARISON_BATCH) batches.push(askBatch(missing.slice(start, start + COMPARISON_BATCH)));
      return Promise.allSettled(batches);
    },
    state(request: HostingPrComparisonRequest): ComparisonState {
      return entries.get(comparisonKey(request))?.state ?? { kind: "unknown" };
    },
    /** Marks the entries of one repository (or all) to be asked again. */
    expire(repository?: string): void {
      const prefix = repository === undefined ? "github:" : `github:${repository.toLowerCase()}#`;
      for (const [key, entry] of entries) if (key.startsWith(prefix)) entry.expired = true;
    },
    size: () => entries.size,
  };
}

export type ComparisonCache = ReturnType<typeof createComparisonCache>;

/** A count for a cell: "…" while unknown, "—" when unavailable. */
export function countText(state: ComparisonState, pick: (comparison: PullRequestComparison) => number | null): string {
  if (state.kind === "unknown") return "…";
  if (state.kind === "failed") return "—";
  const value = pick(state.comparison);
  return value === null ? "—" : String(value);
}
