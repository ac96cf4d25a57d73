// The history table's scrolling element: its size, its offset kept within the rows, and the
// scroll to a row that a request asks for.
import { useEffect, useState, type RefObject } from "react";
import type { RowLookup } from "./rowIndex";
import { clampScrollTop, scrollOffsetForRow } from "./virtualRange";

type Scroller = RefObject<HTMLDivElement | null>;

/** The element's size as it changes; the initial offset applies once, when the list mounts. */
export function useScrollerSize(scrollerRef: Scroller, initialScrollTop: number | undefined) {
  const [size, setSize] = useState({ width: 0, height: 0 });
  useEffect(() => {
    const scroller = scrollerRef.current;
    if (!scroller) return;
    const observer = new ResizeObserver(() => setSize({ width: scroller.clientWidth, height: scroller.clientHeight }));
    observer.observe(scroller);
    setSize({ width: scroller.clientWidth, height: scroller.clientHeight });
    if (initialScrollTop) scroller.scrollTop = initialScrollTop;
    return () => observer.disconnect();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  return size;
}

/** Rows can shrink under the current offset: clamp on the next frame. */
export function useClampedScroll(scrollerRef: Scroller, contentHeight: number, viewportHeight: number): void {
  useEffect(() => {
    const scroller = scrollerRef.current;
    if (!scroller || viewportHeight === 0) return;
    const clamped = clampScrollTop(scroller.scrollTop, contentHeight, viewportHeight);
    if (clamped !== scroller.scrollTop) scroller.scrollTop = clamped;
  }, [scrollerRef, contentHeight, viewportHeight]);
}

/** Scrolls the requested row into view once it is loaded. */
export function useScrollRequest(scrollerRef: Scroller, request: { id: string; token: number } | null | undefined, indexById: RowLookup, rowCount: number): void {
  useEffect(() => {
    const scroller = scrollerRef.current;
    if (!request || !scroller) return;
    const index = indexById.get(request.id);
    if (index === undefined) return;
    const frame = requestAnimationFrame(() => {
      scroller.scrollTop = scrollOffsetForRow(index, scroller.scrollTop, scroller.clientHeight, rowCount);
    });
    return () => cancelAnimationFrame(frame);
    // Only a new request (id, token) scrolls; rows arriving later do not re-scroll.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [request?.id, request?.token, indexById.has(request?.id ?? "")]);
}
