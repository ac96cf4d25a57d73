import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { buildBranchLabels } from "./branchLabels";
import { commit } from "./graphFixtures.testSupport";
import { buildGraphEdges } from "./graphEdges";
import { presentCommit } from "./historyRow";
import {
  ProjectionThrottle,
  laneX,
  pinnedLaneBoundary,
  projectLane,
  viewportLaneProjection,
  type LaneProjection,
} from "./laneProjection";

/** 40 lanes wide at the top; rows from 100 on use only lanes 30–33. */
function wideHistory() {
  const commits = [];
  for (let i = 0; i < 300; i += 1) {
    const lanes = i < 100 ? Array.from({ length: 40 }, (_, l) => l) : [30, 31, 32, 33];
    const lane = lanes[i % lanes.length];
    commits.push(
      commit({
        id: `r${i}`,
        lane,
        parents: i + 1 < 300 ? [`r${i + 1}`] : [],
        parentLanes: i + 1 < 300 ? [lane] : [],
        passing: lanes.filter((l) => l !== lane),
      }),
    );
  }
  const rows = commits.map(presentCommit);
  return { rows, edges: buildGraphEdges(rows, buildBranchLabels(rows).rowLabels) };
}

describe("viewportLaneProjection", () => {
  it("slides lanes 30–33 next to the boundary when only they are in use near the viewport", () => {
    const { rows, edges } = wideHistory();
    expect(viewportLaneProjection(rows, edges, 0, 200, 230)).toEqual({ boundary: 0, offset: 30, lanes: 4 });
    // Within 40 rows of the wide part nothing moves, and the drawing needs all 40 lanes.
    expect(viewportLaneProjection(rows, edges, 0, 120, 150)).toEqual({ boundary: 0, offset: 0, lanes: 40 });
  });

  it("keeps pinned lanes where they are", () => {
    const { rows, edges } = wideHistory();
    const projection = viewportLaneProjection(rows, edges, 2, 200, 230);
    expect(projection).toEqual({ boundary: 2, offset: 28, lanes: 6 });
    expect([0, 1, 30, 33].map((l) => projectLane(l, projection))).toEqual([0, 1, 2, 5]);
  });

  it.each([
    [0, { boundary: 0, offset: 0 }, 0, 16],
    [3, { boundary: 0, offset: 0 }, 0, 76],
    [3, { boundary: 0, offset: 2 }, 0, 36],
    [1, { boundary: 2, offset: 5 }, 0, 36],
    [3, { boundary: 2, offset: 5 }, 0, 56],
    [3, { boundary: 0, offset: 0 }, 10, 66],
  ].map(([lane, p, scroll, x]) => [lane, { ...(p as object), lanes: 1 }, scroll, x]) as Array<[number, LaneProjection, number, number]>)("lane %d under %j scrolled %d is at x %d", (lane, p, scroll, x) => {
    expect(laneX(lane, p, scroll)).toBe(x);
  });

  it("finds the pinned boundary from the lanes that carry pinned labels", () => {
    const rows = [presentCommit(commit({ id: "a", lane: 2 })), presentCommit(commit({ id: "b", lane: 0 }))];
    expect(pinnedLaneBoundary(rows, 0)).toBe(0);
    expect(pinnedLaneBoundary(rows, 1)).toBe(1);
    rows[0].pinnedLaneLabel = "x";
    expect(pinnedLaneBoundary(rows, 1)).toBe(3);
  });
});

describe("ProjectionThrottle", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(0);
  });
  afterEach(() => vi.useRealTimers());

  it("changes the projection at most twice a second, the trailing update carrying the latest viewport", () => {
    const applied: number[] = [];
    const throttle = new ProjectionThrottle((p) => applied.push(p.offset));
    // A scroll that asks for a new projection every 16 ms for 1.2 s.
    for (let t = 0; t <= 1_200; t += 16) {
      const offset = t;
      throttle.request(() => ({ boundary: 0, offset, lanes: 1 }));
      vi.advanceTimersByTime(16);
    }
    vi.advanceTimersByTime(1_000);
    // The first request matched the current projection; then one change per 500 ms, each with
    // the newest viewport of its period, the last one with the final request.
    expect(applied).toEqual([496, 992, 1_200]);
  });

  it("leaves the projection alone when nothing changed", () => {
    const apply = vi.fn();
    const throttle = new ProjectionThrottle(apply);
    throttle.request(() => ({ boundary: 0, offset: 0, lanes: 1 }));
    vi.advanceTimersByTime(600);
    throttle.request(() => ({ boundary: 0, offset: 0, lanes: 1 }));
    expect(apply).not.toHaveBeenCalled();
    throttle.request(() => ({ boundary: 1, offset: 0, lanes: 1 }));
    vi.advanceTimersByTime(600);
    expect(apply).toHaveBeenCalledTimes(1);
    throttle.dispose();
  });
});
