// Where the hovered commit's branch seems to have started: the first other branch met along
// its first parents in the drawn lanes, and how many commits that branch has gained since.
import type { BranchLabels } from "./branchLabels";
import type { HistoryRow } from "./historyRow";
import type { RowLookup } from "./rowIndex";

export interface BranchOrigin {
  branch: string;
  /** Id of the commit where the branch seems to leave the other. */
  point: string;
  /** Commits of the other branch that are not ancestors of the point; null when unknown. */
  distance: number | null;
}

/** Walks stop past this many commits: a hover never waits on the whole history. */
const WALK_LIMIT = 5000;

/** The branch a hover card names for a row: its pinned label, else its first local, else its first remote branch. */
export function hoverBranchName(row: HistoryRow): string | null {
  if (row.pinnedLaneLabel) return row.pinnedLaneLabel;
  return row.refs.find((r) => r.kind === "branch")?.name ?? row.refs.find((r) => r.kind === "remote")?.name ?? null;
}

/** Ids reachable from a row through loaded parents; null when a parent is not loaded or the walk is too long. */
function reachable(rows: readonly HistoryRow[], indexById: RowLookup, from: number): Set<string> | null {
  const seen = new Set<string>([rows[from].id]);
  const queue = [from];
  while (queue.length > 0) {
    const row = rows[queue.pop()!];
    for (const parent of row.parents) {
      if (seen.has(parent)) continue;
      const index = indexById.get(parent);
      if (index === undefined || seen.size >= WALK_LIMIT) return null;
      seen.add(parent);
      queue.push(index);
    }
  }
  return seen;
}

function distanceFrom(rows: readonly HistoryRow[], indexById: RowLookup, branch: string, point: number): number | null {
  const local = rows.findIndex((row) => row.refs.some((r) => r.kind === "branch" && r.name === branch));
  const tip = local >= 0 ? local : rows.findIndex((row) => row.refs.some((r) => r.kind !== "tag" && r.name === branch));
  if (tip < 0) return null;
  const fromTip = reachable(rows, indexById, tip);
  const fromPoint = reachable(rows, indexById, point);
  if (fromTip === null || fromPoint === null || !fromTip.has(rows[point].id)) return null;
  let count = 0;
  for (const id of fromTip) if (!fromPoint.has(id)) count += 1;
  return count;
}

export function graphBranchOrigin(
  rows: readonly HistoryRow[],
  labels: BranchLabels,
  indexById: RowLookup,
  index: number,
  branch: string,
): BranchOrigin | null {
  const commit = rows[index];
  const own = labels.laneLabels[index]?.get(commit.lane);
  if (own !== undefined && own !== branch && commit.refs.some((r) => r.kind !== "tag" && r.name === own)) {
    return { branch: own, point: commit.id, distance: 0 };
  }
  const visited = new Set<number>();
  let current = index;
  while (!visited.has(current) && visited.size < WALK_LIMIT) {
    visited.add(current);
    const row = rows[current];
    const parentId = row.parents[0];
    if (parentId === undefined) return null;
    const parent = indexById.get(parentId);
    if (parent === undefined) return null;
    const lane = rows[parent].lane;
    const source = lane !== row.lane ? labels.laneLabels[current]?.get(lane) : labels.laneLabels[parent]?.get(lane);
    if (source !== undefined && source !== branch) {
      return { branch: source, point: rows[parent].id, distance: distanceFrom(rows, indexById, source, parent) };
    }
    current = parent;
  }
  return null;
}
