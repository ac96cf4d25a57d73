// Keeps a wide graph narrow while scrolling: lanes right of the pinned ones slide left so the
// leftmost lane in use near the viewport sits right after them.
import { GRAPH_PADDING, LANE_SPACING, VISUAL_LANE_OFFSET_MARGIN_ROWS, VISUAL_LANE_PROJECTION_THROTTLE_MS } from "./graphConstants";
import { bridgesInRange, type GraphEdges } from "./graphEdges";
import type { HistoryRow } from "./historyRow";

export interface LaneProjection {
  boundary: number;
  offset: number;
  /** Lanes the drawing needs near the viewport once projected (the graph column fits them). */
  lanes: number;
}

export const IDENTITY_PROJECTION: LaneProjection = { boundary: 0, offset: 0, lanes: 1 };

/** Largest lane carrying a pinned label + 1, at least the number of pinned branches. */
export function pinnedLaneBoundary(rows: readonly HistoryRow[], pinnedCount: number): number {
  if (pinnedCount === 0) return 0;
  let boundary = pinnedCount;
  for (const row of rows) if (row.pinnedLaneLabel !== undefined) boundary = Math.max(boundary, row.lane + 1);
  return boundary;
}

export function viewportLaneProjection(
  rows: readonly HistoryRow[],
  edges: GraphEdges,
  boundary: number,
  start: number,
  end: number,
): LaneProjection {
  const lo = Math.max(0, start - VISUAL_LANE_OFFSET_MARGIN_ROWS);
  const hi = Math.min(rows.length, end + VISUAL_LANE_OFFSET_MARGIN_ROWS);
  let smallest = Infinity;
  let largest = 0;
  const consider = (lane: number) => {
    if (lane >= boundary && lane < smallest) smallest = lane;
    if (lane > largest) largest = lane;
  };
  for (let i = lo; i < hi; i += 1) {
    const row = rows[i];
    consider(row.lane);
    row.parentLanes.forEach(consider);
    row.passingLanes.forEach(consider);
    row.dottedPassingLanes?.forEach(consider);
  }
  for (const bridge of bridgesInRange(edges, lo, hi)) consider(bridge.lane);
  const offset = smallest === Infinity ? 0 : smallest - boundary;
  return { boundary, offset, lanes: projectLane(largest, { boundary, offset, lanes: 0 }) + 1 };
}

export function projectLane(lane: number, projection: LaneProjection): number {
  if (lane < projection.boundary) return lane;
  return Math.max(projection.boundary, lane - projection.offset);
}

export function laneX(lane: number, projection: LaneProjection, graphScrollLeft: number): number {
  return GRAPH_PADDING + LANE_SPACING * projectLane(lane, projection) - graphScrollLeft;
}

export const sameProjection = (a: LaneProjection, b: LaneProjection): boolean =>
  a.boundary === b.boundary && a.offset === b.offset && a.lanes === b.lanes;

/**
 * At most one projection change per throttle period; the trailing update carries the latest
 * viewport. `schedule` and `now` are the timer seams (fake timers in tests).
 */
export class ProjectionThrottle {
  private last = -Infinity;
  private pending: (() => LaneProjection) | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private current: LaneProjection = IDENTITY_PROJECTION;

  constructor(
    private readonly apply: (projection: LaneProjection) => void,
    private readonly now: () => number = () => Date.now(),
  ) {}

  get value(): LaneProjection {
    return this.current;
  }

  /** Offer the projection for the latest viewport; computed lazily when it is applied. */
  request(compute: () => LaneProjection): void {
    const elapsed = this.now() - this.last;
    if (elapsed >= VISUAL_LANE_PROJECTION_THROTTLE_MS && this.timer === null) {
      this.run(compute);
      return;
    }
    this.pending = compute;
    if (this.timer === null) {
      this.timer = setTimeout(() => {
        this.timer = null;
        const next = this.pending;
        this.pending = null;
        if (next) this.run(next);
      }, Math.max(0, VISUAL_LANE_PROJECTION_THROTTLE_MS - elapsed));
    }
  }

  /** Replace the projection at once (a new row list), keeping the throttle period. */
  reset(projection: LaneProjection): void {
    this.current = projection;
  }

  dispose(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    this.pending = null;
  }

  private run(compute: () => LaneProjection): void {
    this.last = this.now();
    const next = compute();
    if (sameProjection(next, this.current)) return;
    this.current = next;
    this.apply(next);
  }
}

/** How far a plain node reaches from its lane's centre: radius 9 and half its outline. */
const NODE_REACH = 10;

/**
 * Projected lanes near the viewport whose nodes do not fit the drawing `width` px wide at the
 * sideways scroll `graphScrollLeft`: those past its left edge and those past its right edge.
 */
export function lanesOutOfSight(lanes: number, width: number, graphScrollLeft: number): { left: number; right: number } {
  let left = 0;
  let right = 0;
  for (let lane = 0; lane < lanes; lane += 1) {
    const x = GRAPH_PADDING + LANE_SPACING * lane - graphScrollLeft;
    if (x - NODE_REACH < 0) left += 1;
    else if (x + NODE_REACH > width) right += 1;
  }
  return { left, right };
}
