// The diagram viewer's zoom: 0.25 to 8, buttons by a factor of 1.25, the wheel by e^(−delta/500)
// with line-mode deltas counted as 16 px.
export const MIN_DIAGRAM_ZOOM = 0.25;
export const MAX_DIAGRAM_ZOOM = 8;
export const ZOOM_STEP = 1.25;
const WHEEL_SCALE = 500;
const LINE_PX = 16;

export const clampDiagramZoom = (zoom: number): number => Math.min(MAX_DIAGRAM_ZOOM, Math.max(MIN_DIAGRAM_ZOOM, zoom));

/** The zoom after a wheel event with `delta` in the event's `deltaMode` (1 = lines). */
export function wheelDiagramZoom(zoom: number, delta: number, deltaMode: number): number {
  const pixels = deltaMode === 1 ? delta * LINE_PX : delta;
  return clampDiagramZoom(zoom * Math.exp(-pixels / WHEEL_SCALE));
}

export const zoomPercent = (zoom: number): string => `${Math.round(zoom * 100)}%`;
