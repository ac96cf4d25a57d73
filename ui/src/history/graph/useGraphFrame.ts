// Draws the lanes of the rows in view on the graph's canvas whenever what they show changes, and
// keeps which nodes the frame left out (they take no hover card).
import { useLayoutEffect, useRef, type RefObject } from "react";
import type { ComparisonMarks } from "./comparisonMarks";
import { drawGraphFrame } from "./drawGraph";
import type { GraphModel } from "./graphModel";
import type { GraphTheme } from "./graphTheme";
import type { LaneProjection } from "./laneProjection";
import type { RowRange } from "./virtualRange";

const FIRST_PAINT_MARK = "vellumark:history-first-paint";

export interface GraphFrameInputs {
  model: GraphModel;
  range: RowRange;
  scrollTop: number;
  viewportHeight: number;
  width: number;
  graphScrollLeft: number;
  selectedId: string | null;
  selectedIds: ReadonlySet<string>;
  headId: string | null;
  comparison: ComparisonMarks;
  projection: LaneProjection;
  theme: GraphTheme;
  nodeShift: ((id: string) => number) | undefined;
}

export function useGraphFrame(canvasRef: RefObject<HTMLCanvasElement | null>, inputs: GraphFrameInputs): RefObject<ReadonlySet<number>> {
  const hiddenNodes = useRef<ReadonlySet<number>>(new Set());
  const painted = useRef(false);
  const { model, range, scrollTop, viewportHeight, width, graphScrollLeft, selectedId, selectedIds, headId, comparison, projection, theme, nodeShift } = inputs;
  useLayoutEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas || viewportHeight === 0 || width === 0) return;
    const dpr = window.devicePixelRatio || 1;
    const pixelWidth = Math.round(width * dpr);
    const pixelHeight = Math.round(viewportHeight * dpr);
    if (canvas.width !== pixelWidth) canvas.width = pixelWidth;
    if (canvas.height !== pixelHeight) canvas.height = pixelHeight;
    const ctx = canvas.getContext("2d");
    if (!ctx) return;
    const drawn = drawGraphFrame(ctx, {
      rows: model.rows,
      labels: model.labels,
      edges: model.edges,
      start: range.start,
      end: range.end,
      scrollTop,
      viewportHeight,
      width,
      devicePixelRatio: dpr,
      selectedId,
      selectedIds,
      headId,
      compareHighlighted: comparison.highlighted,
      compareEndpoints: comparison.endpoints,
      projection,
      graphScrollLeft,
      theme,
      nodeShift,
    });
    canvas.dataset.drawnStart = String(range.start);
    canvas.dataset.graphScrollLeft = String(graphScrollLeft);
    canvas.dataset.drawnEnd = String(range.end);
    canvas.dataset.hiddenNodes = drawn.hiddenNodes.join(",");
    hiddenNodes.current = new Set(drawn.hiddenNodes);
    if (!painted.current && model.rows.length > 0) {
      painted.current = true;
      performance.mark(FIRST_PAINT_MARK);
    }
  }, [canvasRef, model, range, scrollTop, viewportHeight, width, graphScrollLeft, selectedId, selectedIds, headId, comparison, projection, theme, nodeShift]);
  return hiddenNodes;
}
