// The rendered review's zoom: fitted to the viewport in the split layout until the user zooms
// by hand (buttons, or Ctrl or Cmd with the wheel around the pointer), and the scaled page's box
// sized to keep the scroll range right.
import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from "react";
import type { MarkdownLayout } from "./renderedModel";
import { clampZoom, documentWidthFor, fittedZoom, scrollAround, wheelPixels, wheelZoom } from "./zoom";

export function useMarkdownZoom(scrollRef: RefObject<HTMLDivElement | null>, pageRef: RefObject<HTMLDivElement | null>, layout: MarkdownLayout) {
  const [pageHeight, setPageHeight] = useState(0);
  const [viewportWidth, setViewportWidth] = useState(0);
  const [zoom, setZoom] = useState(1);
  const zoomRef = useRef(zoom);
  zoomRef.current = zoom;
  // Zooming by hand stops the fitting until the file, mode or layout changes (a new mount).
  const manual = useRef(false);

  useLayoutEffect(() => {
    const element = scrollRef.current;
    if (!element || layout !== "split") return;
    const fit = () => {
      const width = element.clientWidth;
      setViewportWidth(width);
      const fitted = fittedZoom(width, documentWidthFor(layout, width));
      if (!manual.current) setZoom((current) => (Math.abs(current - fitted) < 0.005 ? current : fitted));
    };
    fit();
    const observer = new ResizeObserver(fit);
    observer.observe(element);
    return () => observer.disconnect();
  }, [scrollRef, layout]);

  // The page is scaled by a transform, so its box is sized by hand to keep the scroll range right.
  useLayoutEffect(() => {
    const element = pageRef.current;
    if (!element) return;
    const measure = () => setPageHeight(element.offsetHeight);
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [pageRef]);

  // Ctrl or Cmd with the wheel zooms around the pointer; a passive listener could not stop the scroll.
  useEffect(() => {
    const element = scrollRef.current;
    if (!element) return;
    const onWheel = (event: WheelEvent) => {
      if (!event.ctrlKey && !event.metaKey) return;
      event.preventDefault();
      manual.current = true;
      const from = zoomRef.current;
      const to = wheelZoom(from, wheelPixels(event.deltaY, event.deltaMode, window.innerHeight), event.ctrlKey && !event.metaKey);
      const box = element.getBoundingClientRect();
      const left = scrollAround(element.scrollLeft, event.clientX - box.left, from, to);
      const top = scrollAround(element.scrollTop, event.clientY - box.top, from, to);
      setZoom(to);
      requestAnimationFrame(() => element.scrollTo({ left, top }));
    };
    element.addEventListener("wheel", onWheel, { passive: false });
    return () => element.removeEventListener("wheel", onWheel);
  }, [scrollRef]);

  const zoomBy = (factor: number) => {
    manual.current = true;
    setZoom((current) => clampZoom(current * factor));
  };
  return { zoom, zoomRef, zoomBy, pageHeight, documentWidth: documentWidthFor(layout, viewportWidth) };
}
