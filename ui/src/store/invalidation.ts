// Counters the views watch to know when their data must be read again.
export const INVALIDATION_SCOPES = ["history", "references", "review", "stashes", "worktrees", "workspace"] as const;
export type InvalidationScope = (typeof INVALIDATION_SCOPES)[number];
export type InvalidationVersions = Readonly<Record<InvalidationScope, number>>;
export type InvalidationRequest = InvalidationScope | readonly InvalidationScope[] | "all";

export const INITIAL_INVALIDATION: InvalidationVersions = {
  history: 0,
  references: 0,
  review: 0,
  stashes: 0,
  worktrees: 0,
  workspace: 0,
};

// Each named scope goes up once, however often it is named.
export function raiseScopes(versions: InvalidationVersions, request: InvalidationRequest): InvalidationVersions {
  const scopes = new Set<InvalidationScope>(
    request === "all" ? INVALIDATION_SCOPES : typeof request === "string" ? [request] : request,
  );
  const next = { ...versions };
  for (const scope of scopes) next[scope] += 1;
  return next;
}
