// A diagram enlarged over the window: zoom with the buttons or the wheel, drag to pan, "Reset"
// to start over; Escape or the close button closes it.
import { useEffect, useRef, useState, type PointerEvent } from "react";
import { createPortal } from "react-dom";
import { clampDiagramZoom, wheelDiagramZoom, ZOOM_STEP, zoomPercent } from "./diagramZoom";

export function DiagramViewer({ image, onClose }: { image: SVGSVGElement; onClose(): void }) {
  const holder = useRef<HTMLDivElement>(null);
  const [zoom, setZoom] = useState(1);
  const [offset, setOffset] = useState({ x: 0, y: 0 });
  const drag = useRef<{ x: number; y: number; from: { x: number; y: number } } | null>(null);

  useEffect(() => {
    holder.current?.replaceChildren(image.cloneNode(true));
  }, [image]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      event.stopPropagation();
      onClose();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [onClose]);

  const endDrag = () => (drag.current = null);
  return createPortal(
    <div className="conversation-diagram-viewer" role="dialog" aria-modal="true" aria-label="Diagram">
      <div className="conversation-diagram-viewer-bar">
        <button type="button" aria-label="Zoom out" onClick={() => setZoom((current) => clampDiagramZoom(current / ZOOM_STEP))}>
          ÷1.25
        </button>
        <span className="conversation-diagram-zoom">{zoomPercent(zoom)}</span>
        <button type="button" aria-label="Zoom in" onClick={() => setZoom((current) => clampDiagramZoom(current * ZOOM_STEP))}>
          ×1.25
        </button>
        <button
          type="button"
          onClick={() => {
            setZoom(1);
            setOffset({ x: 0, y: 0 });
          }}
        >
          Reset
        </button>
        <button type="button" aria-label="Close diagram" onClick={onClose}>
          ×
        </button>
      </div>
      <div
        className="conversation-diagram-viewer-body"
        onWheel={(event) => setZoom((current) => wheelDiagramZoom(current, event.deltaY, event.deltaMode))}
        onPointerDown={(event: PointerEvent<HTMLDivElement>) => {
          drag.current = { x: event.clientX, y: event.clientY, from: offset };
          event.currentTarget.setPointerCapture?.(event.pointerId);
        }}
        onPointerMove={(event) => {
          const start = drag.current;
          if (start) setOffset({ x: start.from.x + event.clientX - start.x, y: start.from.y + event.clientY - start.y });
        }}
        onPointerUp={endDrag}
        onPointerCancel={endDrag}
      >
        <div ref={holder} className="conversation-diagram-image" style={{ transform: `translate(${offset.x}px, ${offset.y}px) scale(${zoom})` }} />
      </div>
    </div>,
    document.body,
  );
}
