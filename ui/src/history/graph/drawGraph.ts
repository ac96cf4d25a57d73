// Draws one frame of the lane graph for the rendered rows: lines first, then the connectors
// between lanes, then the nodes on top.
import type { BranchLabels } from "./branchLabels";
import { authorInitials, type HistoryRow } from "./historyRow";
import { contrastTextColor, labelColor } from "./graphColors";
import {
  COMMIT_ROW_HEIGHT,
  COMPARE_BAND_END,
  COMPARE_BAND_MIDDLE,
  COMPARE_COLOR,
} from "./graphConstants";
import {
  bridgeOwnerAt,
  bridgePartAt,
  bridgesInRange,
  sideOwnersInRange,
  type Bridge,
  type GraphEdges,
  type ParentEdge,
  type SideOwner,
} from "./graphEdges";
import { drawableColor, shadeForTheme, type GraphTheme } from "./graphTheme";
import { laneX, type LaneProjection } from "./laneProjection";

/** The part of CanvasRenderingContext2D the graph uses. */
export type GraphContext = Pick<
  CanvasRenderingContext2D,
  | "setTransform"
  | "clearRect"
  | "save"
  | "restore"
  | "beginPath"
  | "moveTo"
  | "lineTo"
  | "quadraticCurveTo"
  | "arc"
  | "closePath"
  | "stroke"
  | "fill"
  | "fillRect"
  | "fillText"
  | "setLineDash"
  | "strokeStyle"
  | "fillStyle"
  | "lineWidth"
  | "lineCap"
  | "lineJoin"
  | "font"
  | "textAlign"
  | "textBaseline"
>;

export interface GraphFrame {
  rows: readonly HistoryRow[];
  labels: BranchLabels;
  edges: GraphEdges;
  start: number;
  end: number;
  scrollTop: number;
  viewportHeight: number;
  /** CSS pixels of the graph column. */
  width: number;
  devicePixelRatio: number;
  selectedId: string | null;
  selectedIds: ReadonlySet<string>;
  headId: string | null;
  compareHighlighted: ReadonlySet<string>;
  compareEndpoints: ReadonlySet<string>;
  projection: LaneProjection;
  graphScrollLeft: number;
  theme: GraphTheme;
  /** Sideways shift of a row's node in pixels (the wobble of commits that can be moved). */
  nodeShift?: (id: string) => number;
}

const ROW = COMMIT_ROW_HEIGHT;
const DOTTED: number[] = [3, 4];
const NODE_DASH: number[] = [2, 3];
const SOLID: number[] = [];

interface Connector {
  kind: "parent" | "bridge";
  row: number;
  position: number;
  fromLane: number;
  toLane: number;
  /** Bridge connectors turn up to the row top when the child is above. */
  up: boolean;
  color: string;
  dashed: boolean;
}

export function drawGraphFrame(ctx: GraphContext, frame: GraphFrame): DrawnFrame {
  const { rows, labels, edges, start, end, theme } = frame;
  const dpr = frame.devicePixelRatio > 0 ? frame.devicePixelRatio : 1;
  ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
  ctx.clearRect(0, 0, frame.width, frame.viewportHeight);
  ctx.lineWidth = 2;
  ctx.lineCap = "round";
  ctx.lineJoin = "round";

  const x = (lane: number) => laneX(lane, frame.projection, frame.graphScrollLeft);
  const top = (i: number) => ROW * i - frame.scrollTop;
  const bridges = bridgesInRange(edges, start, end);
  const sideOwners: SideOwner[] = sideOwnersInRange(edges, start, end);
  const unloadedFrom = new Map<number, number>();
  for (const u of edges.unloaded) {
    if (u.row >= end) continue;
    const seen = unloadedFrom.get(u.lane);
    if (seen === undefined || u.row < seen) unloadedFrom.set(u.lane, u.row);
  }

  const rowColor = (i: number) => drawableColor(rows[i].color, rows[i].lane, theme);
  const segmentColor = (i: number, lane: number) => shadeForTheme(labelColor(labels.laneLabels[i]?.get(lane), lane), theme);
  const ownedColor = (i: number, lane: number) => {
    const owner = bridgeOwnerAt(bridges, sideOwners, i, lane);
    return owner === null ? segmentColor(i, lane) : segmentColor(owner, lane);
  };

  const line = (lane: number, y0: number, y1: number, color: string, dash: number[] = SOLID) => {
    ctx.setLineDash(dash);
    ctx.strokeStyle = color;
    ctx.beginPath();
    ctx.moveTo(x(lane), y0);
    ctx.lineTo(x(lane), y1);
    ctx.stroke();
  };

  const draftRow = rows.find((row) => row.kind === "draft");
  const headIndex = frame.headId === null ? -1 : rows.findIndex((row) => row.id === frame.headId);
  const headLabel = headIndex >= 0 ? labels.rowLabels[headIndex] : undefined;

  const drawnConnectors = (i: number): Array<{ edge: ParentEdge; target: number }> => {
    const row = rows[i];
    const out: Array<{ edge: ParentEdge; target: number }> = [];
    for (const edge of edges.edgesByRow[i] ?? []) {
      const first = edge.parent === 0;
      if (edge.resolvedLane === row.lane || !first || edge.parentRow < 0) {
        out.push({ edge, target: first ? row.lane : edge.childLane });
      }
    }
    return out;
  };

  // 1. Lines through each row.
  for (let i = start; i < end; i += 1) {
    const row = rows[i];
    const prev = i > 0 ? rows[i - 1] : undefined;
    const t = top(i);
    const mid = t + ROW / 2;
    const bottom = t + ROW;
    const continues = (lane: number) =>
      prev !== undefined && !prev.kind && (prev.parentLanes.includes(lane) || prev.passingLanes.includes(lane));
    const connectorTargets = new Set(
      drawnConnectors(i)
        .map((c) => c.target)
        .filter((lane) => lane !== row.lane),
    );

    let passing = row.passingLanes;
    if (row.kind === "stash" && prev) {
      const own = row.parentLanes[0];
      passing = Array.from(new Set([...prev.parentLanes, ...prev.passingLanes, ...row.passingLanes])).filter((l) => l !== own);
    }
    for (const lane of passing) {
      const color = ownedColor(i, lane);
      if (connectorTargets.has(lane)) {
        if (continues(lane)) line(lane, t, mid, color);
      } else {
        line(lane, t, bottom, color);
      }
    }

    for (const lane of row.dottedPassingLanes ?? []) {
      const isDraftLane = draftRow !== undefined && lane === draftRow.lane;
      const color = isDraftLane && headLabel !== undefined ? shadeForTheme(labelColor(headLabel, lane), theme) : segmentColor(i, lane);
      line(lane, t, bottom, color, DOTTED);
    }

    for (const bridge of bridges) {
      if (bridgePartAt(bridge, i) === "through") line(bridge.lane, t, bottom, ownedColor(i, bridge.lane));
    }
    for (const [lane, from] of unloadedFrom) if (i > from) line(lane, t, bottom, segmentColor(i, lane));

    if (!row.kind && prev) {
      const intoLane =
        (prev.kind ? false : prev.parentLanes.includes(row.lane)) || prev.passingLanes.includes(row.lane);
      if (intoLane) line(row.lane, t, mid, rowColor(i));
      else if (prev.dottedPassingLanes?.includes(row.lane)) line(row.lane, t, mid, rowColor(i), DOTTED);
    }

    for (const bridge of bridges) {
      if (bridge.childRow !== i) continue;
      const part = bridgePartAt(bridge, i);
      if (part === "starts") {
        if (bridge.stashChild) line(bridge.lane, mid, bottom, theme.stash, DOTTED);
        else line(bridge.lane, mid, bottom, segmentColor(i, bridge.lane));
      } else if (part === "ends") {
        line(bridge.lane, t, mid, segmentColor(i, bridge.lane));
      }
    }

    row.parentLanes.forEach((lane) => {
      if (lane !== row.lane && continues(lane)) line(lane, t, bottom, segmentColor(i, lane));
    });
  }

  // 2. Connectors between lanes, ordered so overlapping curves stack the same way every frame.
  const connectors: Connector[] = [];
  for (let i = start; i < end; i += 1) {
    const row = rows[i];
    for (const { edge, target } of drawnConnectors(i)) {
      const first = edge.parent === 0;
      let color: string;
      if (first && target === row.lane) color = rowColor(i);
      else if ((!first && edge.routed) || edge.parentRow < 0) color = segmentColor(i, target);
      else color = segmentColor(edge.parentRow, target);
      connectors.push({
        kind: "parent",
        row: i,
        position: edge.parent,
        fromLane: row.lane,
        toLane: target,
        up: false,
        color,
        dashed: row.kind !== undefined,
      });
    }
  }
  for (const bridge of bridges) {
    if (bridge.parentRow < start || bridge.parentRow >= end) continue;
    connectors.push(bridgeConnector(bridge, theme, segmentColor));
  }
  connectors.sort(
    (a, b) =>
      Math.max(a.fromLane, a.toLane) - Math.max(b.fromLane, b.toLane) ||
      a.toLane - b.toLane ||
      a.row - b.row ||
      a.position - b.position,
  );
  for (const c of connectors) {
    const t = top(c.row);
    const mid = t + ROW / 2;
    const x0 = x(c.fromLane);
    const x1 = x(c.toLane);
    const yEnd = c.up ? t : t + ROW;
    ctx.setLineDash(c.dashed ? DOTTED : SOLID);
    ctx.strokeStyle = c.color;
    ctx.beginPath();
    ctx.moveTo(x0, mid);
    if (x0 === x1) {
      ctx.lineTo(x1, yEnd);
    } else {
      const r = Math.min(8, Math.abs(x1 - x0) / 2, 0.18 * ROW);
      const dir = x1 > x0 ? 1 : -1;
      const turn = c.up ? -1 : 1;
      ctx.lineTo(x1 - dir * r, mid);
      ctx.quadraticCurveTo(x1, mid, x1, mid + turn * r);
      ctx.lineTo(x1, yEnd);
    }
    ctx.stroke();
  }

  // 3. Nodes: only those that fit the drawing whole; a lane scrolled past an edge shows its
  // lines but no cut node (the view marks the lanes out of sight).
  const hiddenNodes: number[] = [];
  for (let i = start; i < end; i += 1) {
    const cx = x(rows[i].lane) + (frame.nodeShift?.(rows[i].id) ?? 0);
    const extent = nodeExtent(frame, rows[i]);
    if (cx - extent < 0 || cx + extent > frame.width) {
      hiddenNodes.push(i);
      continue;
    }
    drawNode(ctx, frame, i, cx, top(i) + ROW / 2, rowColor(i));
  }
  ctx.setLineDash(SOLID);
  return { hiddenNodes };
}

/** What one frame left out. */
export interface DrawnFrame {
  /** Rows whose node lies (partly) outside the drawing and was not drawn. */
  hiddenNodes: number[];
}

/** How far a row's node reaches from its centre: fill, outline and the HEAD ring. */
export function nodeExtent(frame: Pick<GraphFrame, "selectedId" | "selectedIds" | "compareEndpoints" | "headId">, row: HistoryRow): number {
  const selected = row.id === frame.selectedId || frame.selectedIds.has(row.id);
  const radius = (row.parents.length >= 2 ? 5 : 9) + (selected ? 1 : 0);
  if (!row.kind && row.id === frame.headId) return radius + 4 + 1;
  return radius + (selected || frame.compareEndpoints.has(row.id) ? 1.5 : 1);
}

function bridgeConnector(
  bridge: Bridge,
  theme: GraphTheme,
  segmentColor: (row: number, lane: number) => string,
): Connector {
  return {
    kind: "bridge",
    row: bridge.parentRow,
    position: bridge.firstParent ? 0 : 1,
    fromLane: bridge.parentLane,
    toLane: bridge.lane,
    up: bridge.childRow < bridge.parentRow,
    color: bridge.stashChild ? theme.stash : segmentColor(bridge.childRow, bridge.lane),
    dashed: bridge.stashChild,
  };
}

function starPath(ctx: GraphContext, cx: number, cy: number, radius: number): void {
  ctx.beginPath();
  for (let k = 0; k < 10; k += 1) {
    const r = k % 2 === 0 ? radius : 0.48 * radius;
    const angle = -Math.PI / 2 + (k * Math.PI) / 5;
    const px = cx + r * Math.cos(angle);
    const py = cy + r * Math.sin(angle);
    if (k === 0) ctx.moveTo(px, py);
    else ctx.lineTo(px, py);
  }
  ctx.closePath();
}

function drawNode(ctx: GraphContext, frame: GraphFrame, i: number, cx: number, cy: number, color: string): void {
  const row = frame.rows[i];
  const { theme } = frame;
  const selected = row.id === frame.selectedId || frame.selectedIds.has(row.id);
  const endpoint = frame.compareEndpoints.has(row.id);
  const merge = row.parents.length >= 2;
  const radius = (merge ? 5 : 9) + (selected ? 1 : 0);
  const t = cy - ROW / 2;

  if (!row.kind && frame.compareHighlighted.has(row.id)) {
    ctx.fillStyle = endpoint ? COMPARE_BAND_END : COMPARE_BAND_MIDDLE;
    ctx.fillRect(0, t + 2, frame.width, ROW - 4);
  }
  if (!row.kind && row.id === frame.headId) {
    ctx.setLineDash(SOLID);
    ctx.strokeStyle = theme.ring;
    ctx.lineWidth = 2;
    ctx.beginPath();
    ctx.arc(cx, cy, radius + 4, 0, Math.PI * 2);
    ctx.stroke();
  }

  const outlineWidth = selected || endpoint ? 3 : 2;
  const emphasis = endpoint ? shadeForTheme(COMPARE_COLOR, theme) : selected ? theme.ring : null;
  if (row.kind) {
    const own = row.kind === "stash" ? theme.stash : color;
    if (row.kind === "stash") starPath(ctx, cx, cy, radius);
    else {
      ctx.beginPath();
      ctx.arc(cx, cy, radius, 0, Math.PI * 2);
    }
    ctx.fillStyle = theme.dottedNodeFill;
    ctx.fill();
    ctx.setLineDash(NODE_DASH);
    ctx.strokeStyle = emphasis ?? own;
    ctx.lineWidth = outlineWidth;
    ctx.stroke();
    ctx.setLineDash(SOLID);
    ctx.lineWidth = 2;
    return;
  }

  ctx.setLineDash(SOLID);
  ctx.beginPath();
  ctx.arc(cx, cy, radius, 0, Math.PI * 2);
  ctx.fillStyle = color;
  ctx.fill();
  ctx.strokeStyle = emphasis ?? theme.nodeOutline;
  ctx.lineWidth = outlineWidth;
  ctx.stroke();
  ctx.lineWidth = 2;

  if (!merge) {
    ctx.font = "bold 7px sans-serif";
    ctx.textAlign = "center";
    ctx.textBaseline = "middle";
    ctx.fillStyle = theme.initialMode === "contrast" ? contrastTextColor(color) : theme.initial;
    ctx.fillText(authorInitials(row.author), cx, cy + 0.5);
  }
}

/** Whether the pointer is close enough to a row's node for the hover card. */
export function nodeUnderPointer(
  row: HistoryRow,
  index: number,
  px: number,
  py: number,
  scrollTop: number,
  projection: LaneProjection,
  graphScrollLeft: number,
  hoverRadius: number,
): boolean {
  const cx = laneX(row.lane, projection, graphScrollLeft);
  const cy = ROW * index - scrollTop + ROW / 2;
  return Math.hypot(px - cx, py - cy) <= hoverRadius;
}
