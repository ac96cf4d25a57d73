// Which commits a recomposition session may move: the checked-out branch's own first-parent
// line from its tip down to a trunk branch's commit, a merge commit or the root, and where a
// dragged commit lands when it is let go over a row.
import type { CommitReference } from "../types";

export type ReorderPlacement = "before" | "after";

/** What the walk reads of a loaded commit. */
export interface ScopeCommit {
  id: string;
  parents: readonly string[];
  references: readonly Pick<CommitReference, "kind" | "name">[];
}

export interface RecompositionScope {
  /** The commits that can be moved, newest (the tip) first. */
  commits: readonly string[];
  ids: ReadonlySet<string>;
  /** The commit the walk stopped at (a trunk branch's commit, a merge or the root); null when it ran out of loaded commits. */
  boundary: string | null;
}

const TRUNK_NAMES = new Set(["main", "master", "develop", "trunk"]);

const carriesTrunk = (commit: ScopeCommit, branch: string): boolean =>
  commit.references.some((reference) => reference.kind !== "tag" && reference.name !== branch && TRUNK_NAMES.has(reference.name));

export function recompositionScope(loaded: readonly ScopeCommit[], tip: string, branch: string): RecompositionScope {
  const byId = new Map(loaded.map((commit) => [commit.id, commit]));
  const commits: string[] = [];
  let boundary: string | null = null;
  const seen = new Set<string>();
  for (let id: string | undefined = tip; id !== undefined && !seen.has(id); ) {
    seen.add(id);
    const commit = byId.get(id);
    if (!commit) break;
    // Reordering, dropping and squashing rewrite a line of single-parent commits: a merge ends
    // what can move, as the tip too.
    if ((id !== tip && carriesTrunk(commit, branch)) || commit.parents.length !== 1) {
      boundary = id;
      break;
    }
    commits.push(id);
    id = commit.parents[0];
  }
  return { commits, ids: new Set(commits), boundary };
}

/** The oldest commit that can be moved, or null for an empty scope. */
export const oldestInScope = (scope: RecompositionScope): string | null => scope.commits[scope.commits.length - 1] ?? null;

/** A row the pointer may drop on: another commit of the scope, or the boundary. */
export const isDropCandidate = (scope: RecompositionScope, dragged: string, row: string): boolean =>
  row === scope.boundary || (row !== dragged && scope.ids.has(row));

/** Above the middle of a row is "before" it (newer), below "after"; the boundary only takes "before". */
export const placementOver = (scope: RecompositionScope, row: string, upperHalf: boolean): ReorderPlacement =>
  row === scope.boundary || upperHalf ? "before" : "after";

export interface ReorderMove {
  target: string;
  placement: ReorderPlacement;
}

/**
 * What a release over `row` asks for: the boundary stands for "after the oldest commit", the
 * dragged commit itself or a row outside the scope for nothing.
 */
export function releasedMove(scope: RecompositionScope, dragged: string, row: string | null, upperHalf: boolean): ReorderMove | null {
  if (row === null || !isDropCandidate(scope, dragged, row)) return null;
  if (row === scope.boundary) {
    const oldest = oldestInScope(scope);
    return oldest === null || oldest === dragged ? null : { target: oldest, placement: "after" };
  }
  return { target: row, placement: placementOver(scope, row, upperHalf) };
}

/** The wobble of a movable node: 0.8 px sideways on a phase of its own. */
export function wobbleShift(id: string, timeMs: number): number {
  let sum = 0;
  for (let i = 0; i < id.length; i += 1) sum += id.charCodeAt(i);
  return 0.8 * Math.sin(timeMs / 58 + sum);
}
