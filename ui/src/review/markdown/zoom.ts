// The rendered document's zoom: fitted to the width in the split layout, else 1; Ctrl or Cmd
// with the wheel zooms around the pointer.
export const MIN_ZOOM = 0.25;
export const MAX_ZOOM = 4;
const LINE_PX = 16;
const WHEEL_DELTA_LIMIT = 160;

export const clampZoom = (zoom: number) => Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, zoom));

/** The zoom that fits the document to the viewport's width, never above 1. */
export const fittedZoom = (viewportWidth: number, documentWidth: number) => clampZoom(Math.min(1, (viewportWidth - 32) / documentWidth));

export const PAGE_PX = 720;
export const SIDE_ROOM_PX = 48;
const SPLIT_GAP_PX = 24;
const MIN_SPLIT_PAGE_PX = 420;

/**
 * The document's width for a layout and viewport. Split pages give up width before the zoom
 * does: each side narrows from a full page down to 420 px to fit the viewport, and only a
 * viewport too narrow for that is fitted by zooming out.
 */
export function documentWidthFor(layout: "split" | "unified" | "result", viewportWidth: number): number {
  if (layout !== "split") return PAGE_PX + 2 * SIDE_ROOM_PX;
  const room = viewportWidth - 32 - 2 * SIDE_ROOM_PX - SPLIT_GAP_PX;
  const page = Math.max(MIN_SPLIT_PAGE_PX, Math.min(PAGE_PX, Math.floor(room / 2)));
  return 2 * page + SPLIT_GAP_PX + 2 * SIDE_ROOM_PX;
}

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
