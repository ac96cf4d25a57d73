// The enlarged diagram starts fitted: one diagram, or two compared side by side, sized to fill
// the dialog without scrolling, never past 4× nor below a quarter.
export interface DiagramSize {
  width: number;
  height: number;
}

const ROOM_PX = 32;
const GAP_PX = 24;
const CAPTION_PX = 22;

export function fitDiagramZoom(sizes: readonly DiagramSize[], box: DiagramSize, captions: boolean): number {
  const shown = sizes.filter((size) => size.width > 0 && size.height > 0);
  if (shown.length === 0 || box.width <= 0 || box.height <= 0) return 1;
  const width = shown.reduce((sum, size) => sum + size.width, 0);
  const height = Math.max(...shown.map((size) => size.height));
  const across = (box.width - ROOM_PX - GAP_PX * (shown.length - 1)) / width;
  const down = (box.height - ROOM_PX - (captions ? CAPTION_PX : 0)) / height;
  return Math.min(4, Math.max(0.25, Math.min(across, down)));
}

/** A drawn diagram's own size: its view box, else its width and height attributes. */
export function diagramSize(image: SVGSVGElement | null | undefined): DiagramSize {
  if (!image) return { width: 0, height: 0 };
  const box = image.viewBox?.baseVal;
  if (box && box.width > 0 && box.height > 0) return { width: box.width, height: box.height };
  return { width: parseFloat(image.getAttribute("width") ?? "") || 0, height: parseFloat(image.getAttribute("height") ?? "") || 0 };
}
