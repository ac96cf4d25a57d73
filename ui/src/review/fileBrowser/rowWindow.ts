// Only the rows near the scrolled-to place are drawn: a broad filter opens every folder and can
// list tens of thousands of rows, each of the same height.
import { useCallback, useLayoutEffect, useRef, useState, type RefObject, type UIEvent } from "react";

export const ROW_HEIGHT_PX = 24;
const OVERSCAN_ROWS = 30;

/** The rows to draw, [start, end), for a viewport over `count` rows of `rowHeight`. */
export function visibleRange(scrollTop: number, height: number, count: number, rowHeight = ROW_HEIGHT_PX, overscan = OVERSCAN_ROWS): { start: number; end: number } {
  const first = Math.floor(Math.max(0, scrollTop) / rowHeight);
  const shown = Math.ceil(Math.max(height, rowHeight) / rowHeight);
  return { start: Math.max(0, Math.min(count, first - overscan)), end: Math.min(count, first + shown + overscan) };
}

/** The scroll top that brings row `index` into a viewport, or the current one when it is in view. */
export function scrollTopShowing(index: number, scrollTop: number, height: number, rowHeight = ROW_HEIGHT_PX): number {
  const top = index * rowHeight;
  if (top < scrollTop) return top;
  if (top + rowHeight > scrollTop + height) return Math.max(0, top + rowHeight - height);
  return scrollTop;
}

/** `ready`: the container is drawn (it is not while the list loads). */
export function useRowWindow(container: RefObject<HTMLDivElement | null>, count: number, ready: boolean) {
  const [view, setView] = useState({ top: 0, height: 600 });
  useLayoutEffect(() => {
    const element = container.current;
    if (!element) return;
    const measure = () => setView({ top: element.scrollTop, height: element.clientHeight });
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [container, ready]);
  const onScroll = useCallback((event: UIEvent<HTMLDivElement>) => {
    const element = event.currentTarget;
    setView({ top: element.scrollTop, height: element.clientHeight });
  }, []);
  const pendingFocus = useRef<string | null>(null);
  // Scrolls row `index` into view and, once drawn, focuses the element with that row key.
  const reveal = useCallback(
    (index: number, focusKey: string | null) => {
      const element = container.current;
      if (!element || index < 0) return;
      element.scrollTop = scrollTopShowing(index, element.scrollTop, element.clientHeight);
      setView({ top: element.scrollTop, height: element.clientHeight });
      pendingFocus.current = focusKey;
    },
    [container],
  );
  useLayoutEffect(() => {
    const key = pendingFocus.current;
    if (key === null) return;
    const row = container.current?.querySelector<HTMLElement>(`[data-row-key="${CSS.escape(key)}"]`);
    if (row) {
      pendingFocus.current = null;
      row.focus();
    }
  });
  return { range: visibleRange(view.top, view.height, count), onScroll, reveal };
}
