// Parent edges resolved against the loaded rows: which lane each line really ends in, the
// bridges that carry a line in its child's lane until it turns into a parent on another lane,
// and the lines of parents that are not loaded yet.
import type { HistoryRow } from "./historyRow";
import type { RowLookup } from "./rowIndex";

export interface ParentEdge {
  row: number;
  /** Position in the row's parent list. */
  parent: number;
  /** Row index of the parent, or -1 when it is not loaded. */
  parentRow: number;
  /** Lane of the parent's row when loaded, else the assigned lane (the row's lane for a first parent). */
  resolvedLane: number;
  /** The lane the line leaves the child in. */
  childLane: number;
  /** A non-first parent routed through its assigned lane. */
  routed: boolean;
  bridge: boolean;
}

export interface Bridge {
  lane: number;
  childRow: number;
  parentRow: number;
  parentLane: number;
  firstParent: boolean;
  /** The child is a stash row: the bridge is dashed in the stash colour. */
  stashChild: boolean;
}

/** Rows covered by one bucket of the bridge index. */
const BUCKET_ROWS = 256;

export interface GraphEdges {
  edgesByRow: ParentEdge[][];
  bridges: Bridge[];
  /** Bridge ids touching each bucket of rows, for range queries. */
  bridgeBuckets: number[][];
  /** Lanes of parents not loaded: such a line runs from the child row to the end of the list. */
  unloaded: Array<{ row: number; lane: number; parent: number }>;
  /** Branch-carrying side parents: the rows between take the parent row as candidate owner. */
  sideOwners: SideOwner[];
  sideOwnerBuckets: number[][];
}

/** Rows [from, to) take `owner` as candidate owner of `lane`. */
export interface SideOwner {
  from: number;
  to: number;
  lane: number;
  owner: number;
}

const passesThrough = (row: HistoryRow | undefined, lane: number): boolean =>
  row !== undefined && row.passingLanes.includes(lane);

interface EdgeState {
  edgesByRow: ParentEdge[][];
  bridges: Bridge[];
  bridgeBuckets: number[][];
  unloaded: GraphEdges["unloaded"];
  sideOwners: SideOwner[];
  sideOwnerBuckets: number[][];
  /** Buckets already copied from a previous state (copy on first write). */
  ownedBuckets: Set<number[]>;
}

function bucketPush(state: EdgeState, buckets: number[][], q: number, id: number): void {
  while (buckets.length <= q) {
    const fresh: number[] = [];
    state.ownedBuckets.add(fresh);
    buckets.push(fresh);
  }
  if (!state.ownedBuckets.has(buckets[q])) {
    buckets[q] = buckets[q].slice();
    state.ownedBuckets.add(buckets[q]);
  }
  buckets[q].push(id);
}

function resolveEdge(
  state: EdgeState,
  rows: readonly HistoryRow[],
  indexById: RowLookup,
  rowLabels: ReadonlyArray<string | undefined>,
  i: number,
  k: number,
): ParentEdge {
  const row = rows[i];
  const p = indexById.get(row.parents[k]) ?? -1;
  const assigned = row.parentLanes[k] ?? row.lane;
  const resolvedLane = p >= 0 ? rows[p].lane : k === 0 ? row.lane : assigned;
  const routed = k > 0 && p > i + 1 && passesThrough(rows[i + 1], assigned) && passesThrough(rows[p - 1], assigned);
  const childLane = k === 0 ? row.lane : routed ? assigned : resolvedLane;
  const bridge = p >= 0 && childLane !== resolvedLane;
  if (bridge) {
    const id = state.bridges.length;
    state.bridges.push({
      lane: childLane,
      childRow: i,
      parentRow: p,
      parentLane: resolvedLane,
      firstParent: k === 0,
      stashChild: row.kind === "stash",
    });
    const lo = Math.min(i, p);
    const hi = Math.max(i, p);
    for (let q = Math.floor(lo / BUCKET_ROWS); q <= Math.floor(hi / BUCKET_ROWS); q += 1) {
      bucketPush(state, state.bridgeBuckets, q, id);
    }
  }
  if (p < 0) state.unloaded.push({ row: i, lane: resolvedLane, parent: k });
  if (k > 0 && p > i + 1 && rowLabels[p] !== undefined) {
    const id = state.sideOwners.length;
    state.sideOwners.push({ from: i + 1, to: p, lane: resolvedLane, owner: p });
    for (let q = Math.floor((i + 1) / BUCKET_ROWS); q <= Math.floor((p - 1) / BUCKET_ROWS); q += 1) {
      bucketPush(state, state.sideOwnerBuckets, q, id);
    }
  }
  return { row: i, parent: k, parentRow: p, resolvedLane, childLane, routed, bridge };
}

function finish(state: EdgeState): GraphEdges {
  const { edgesByRow, bridges, bridgeBuckets, unloaded, sideOwners, sideOwnerBuckets } = state;
  return { edgesByRow, bridges, bridgeBuckets, unloaded, sideOwners, sideOwnerBuckets };
}

export function buildGraphEdges(
  rows: readonly HistoryRow[],
  rowLabels: ReadonlyArray<string | undefined>,
  indexById?: RowLookup,
): GraphEdges {
  const index = indexById ?? new Map(rows.map((row, i) => [row.id, i] as const));
  const state: EdgeState = {
    edgesByRow: new Array<ParentEdge[]>(rows.length),
    bridges: [],
    bridgeBuckets: [],
    unloaded: [],
    sideOwners: [],
    sideOwnerBuckets: [],
    ownedBuckets: new Set(),
  };
  for (let i = 0; i < rows.length; i += 1) {
    state.edgesByRow[i] = rows[i].parents.map((_, k) => resolveEdge(state, rows, index, rowLabels, i, k));
  }
  return finish(state);
}

/**
 * The edges after rows [firstNew, rows.length) were appended to the rows of `previous`:
 * new rows get their edges, and edges of earlier rows whose parent was not loaded are
 * resolved again. `previous` is left as it was.
 */
export function extendGraphEdges(
  previous: GraphEdges,
  rows: readonly HistoryRow[],
  rowLabels: ReadonlyArray<string | undefined>,
  indexById: RowLookup,
  firstNew: number,
): GraphEdges {
  const state: EdgeState = {
    edgesByRow: previous.edgesByRow.slice(),
    bridges: previous.bridges.slice(),
    bridgeBuckets: previous.bridgeBuckets.slice(),
    unloaded: [],
    sideOwners: previous.sideOwners.slice(),
    sideOwnerBuckets: previous.sideOwnerBuckets.slice(),
    ownedBuckets: new Set(),
  };
  for (const u of previous.unloaded) {
    const edges = state.edgesByRow[u.row].slice();
    edges[u.parent] = resolveEdge(state, rows, indexById, rowLabels, u.row, u.parent);
    state.edgesByRow[u.row] = edges;
  }
  for (let i = firstNew; i < rows.length; i += 1) {
    state.edgesByRow[i] = rows[i].parents.map((_, k) => resolveEdge(state, rows, indexById, rowLabels, i, k));
  }
  return finish(state);
}

function idsInRange(buckets: number[][], start: number, end: number, overlaps: (id: number) => boolean): number[] {
  if (end <= start) return [];
  const ids = new Set<number>();
  const last = Math.min(buckets.length - 1, Math.floor((end - 1) / BUCKET_ROWS));
  for (let q = Math.max(0, Math.floor(start / BUCKET_ROWS)); q <= last; q += 1) {
    for (const id of buckets[q]) if (overlaps(id)) ids.add(id);
  }
  return Array.from(ids).sort((a, b) => a - b);
}

export function sideOwnersInRange(edges: GraphEdges, start: number, end: number): SideOwner[] {
  return idsInRange(edges.sideOwnerBuckets, start, end, (id) => {
    const s = edges.sideOwners[id];
    return s.from < end && s.to > start;
  }).map((id) => edges.sideOwners[id]);
}

/** Bridges that touch rows [start, end), each once, in id order. */
export function bridgesInRange(edges: GraphEdges, start: number, end: number): Bridge[] {
  return idsInRange(edges.bridgeBuckets, start, end, (id) => {
    const b = edges.bridges[id];
    return Math.max(b.childRow, b.parentRow) >= start && Math.min(b.childRow, b.parentRow) < end;
  }).map((id) => edges.bridges[id]);
}

/** How a bridge occupies a row: strictly between its ends, or at the child row's start or end. */
export type BridgePart = "through" | "starts" | "ends";

export function bridgePartAt(bridge: Bridge, row: number): BridgePart | null {
  const lo = Math.min(bridge.childRow, bridge.parentRow);
  const hi = Math.max(bridge.childRow, bridge.parentRow);
  if (row > lo && row < hi) return "through";
  if (row === bridge.childRow && bridge.firstParent) return bridge.childRow < bridge.parentRow ? "starts" : "ends";
  return null;
}

/**
 * The row whose labels colour (row, lane): the nearest child row of a bridge through it, or the
 * nearest branch-carrying side parent below; null when nothing owns it.
 */
export function bridgeOwnerAt(
  bridges: readonly Bridge[],
  sideOwners: readonly SideOwner[],
  row: number,
  lane: number,
): number | null {
  let best: number | null = null;
  let bestDistance = Infinity;
  for (const b of bridges) {
    if (b.lane !== lane || bridgePartAt(b, row) === null) continue;
    const d = Math.abs(row - b.childRow);
    if (d < bestDistance) {
      best = b.childRow;
      bestDistance = d;
    }
  }
  for (const s of sideOwners) {
    if (s.lane !== lane || row < s.from || row >= s.to) continue;
    const d = Math.abs(s.owner - row);
    if (d < bestDistance) {
      best = s.owner;
      bestDistance = d;
    }
  }
  return best;
}
