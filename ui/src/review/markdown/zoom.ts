// The rendered document's zoom: fitted to the width in the split layout, else 1; Ctrl or Cmd
// with the wheel zooms around the pointer.
export const MIN_ZOOM = 0.25;
export const MAX_ZOOM = 4;
const LINE_PX = 16;
const WHEEL_DELTA_LIMIT = 160;

export const clampZoom = (zoom: number) => Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, zoom));

/** The zoom that fits the document to the viewport's width, never above 1. */
export const fittedZoom = (viewportWidth: number, documentWidth: number) => clampZoom(Math.min(1, (viewportWidth - 32) / documentWidth));

/** The wheel's delta in pixels: lines count 16 px, pages a window height. */
export function wheelPixels(delta: number, deltaMode: number, pageHeight: number): number {
  if (deltaMode === 1) return delta * LINE_PX;
  if (deltaMode === 2) return delta * pageHeight;
  return delta;
}

/** The zoom after a wheel step: e^(−delta / d), the delta bounded to ±160, d 900 with Ctrl alone, else 280. */
export function wheelZoom(zoom: number, deltaPixels: number, ctrlAlone: boolean): number {
  const delta = Math.max(-WHEEL_DELTA_LIMIT, Math.min(WHEEL_DELTA_LIMIT, deltaPixels));
  return clampZoom(zoom * Math.exp(-delta / (ctrlAlone ? 900 : 280)));
}

/** The scroll offset that keeps the point under the pointer in place across a zoom change. */
export const scrollAround = (scroll: number, pointer: number, from: number, to: number) => Math.max(0, ((scroll + pointer) * to) / from - pointer);
