// Pointer drags of the review: a line dragged to another (the view scrolls while the pointer
// stays near its top or bottom edge), and a document or picture panned by dragging it.
import { autoScrollStep, MOVE_AUTO_SCROLL_EDGE_PX } from "./lineEditing";

/**
 * Follows a line drag until the button is released: `onMove` gets each pointer move, `onDrop`
 * the end; meanwhile `view()` scrolls each frame while the last pointer position lies within
 * the edge zone.
 */
export function followLineDrag(start: { clientY: number }, view: () => HTMLElement | null, onMove: (moved: PointerEvent) => void, onDrop: () => void): void {
  let pointerY = start.clientY;
  let frame = 0;
  const scroll = () => {
    const element = view();
    if (element) {
      const box = element.getBoundingClientRect();
      const top = pointerY - box.top;
      const bottom = box.bottom - pointerY;
      if (top < MOVE_AUTO_SCROLL_EDGE_PX) element.scrollTop -= autoScrollStep(top);
      else if (bottom < MOVE_AUTO_SCROLL_EDGE_PX) element.scrollTop += autoScrollStep(bottom);
    }
    frame = requestAnimationFrame(scroll);
  };
  frame = requestAnimationFrame(scroll);
  const move = (moved: PointerEvent) => {
    pointerY = moved.clientY;
    onMove(moved);
  };
  const up = () => {
    cancelAnimationFrame(frame);
    window.removeEventListener("pointermove", move);
    window.removeEventListener("pointerup", up);
    onDrop();
  };
  window.addEventListener("pointermove", move);
  window.addEventListener("pointerup", up);
}

/** Scrolls `element` with the pointer from a press until the button is released. */
export function panWhileDragging(element: HTMLElement, start: { clientX: number; clientY: number }): void {
  const from = { x: start.clientX, y: start.clientY, left: element.scrollLeft, top: element.scrollTop };
  const move = (moved: PointerEvent) => element.scrollTo({ left: from.left - (moved.clientX - from.x), top: from.top - (moved.clientY - from.y) });
  const up = () => {
    window.removeEventListener("pointermove", move);
    window.removeEventListener("pointerup", up);
  };
  window.addEventListener("pointermove", move);
  window.addEventListener("pointerup", up);
}
