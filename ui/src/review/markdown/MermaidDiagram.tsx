// One diagram of the document: "Rendering diagram…" while it draws, the image when done, the
// renderer's message when it cannot be drawn. A click opens it enlarged.
import { useEffect, useRef, useState } from "react";
import { errorMessage } from "../../ipc";
import { renderDiagram, type DiagramTheme } from "./mermaidRenderer";

type DiagramState = { status: "rendering" } | { status: "ready"; image: SVGSVGElement | null } | { status: "failed"; message: string };

export function MermaidDiagram({ source, theme, onOpen }: { source: string; theme: DiagramTheme; onOpen(image: SVGSVGElement): void }) {
  const [state, setState] = useState<DiagramState>({ status: "rendering" });
  const holder = useRef<HTMLDivElement>(null);
  useEffect(() => {
    let current = true;
    setState({ status: "rendering" });
    renderDiagram(source, theme).then(
      (image) => current && setState({ status: "ready", image }),
      (failure: unknown) => current && setState({ status: "failed", message: errorMessage(failure) }),
    );
    return () => {
      current = false;
    };
  }, [source, theme]);
  useEffect(() => {
    const element = holder.current;
    if (element && state.status === "ready") element.replaceChildren(...(state.image ? [state.image.cloneNode(true)] : []));
  }, [state]);

  if (state.status === "failed") {
    return (
      <div className="md-diagram failed" role="alert">
        <strong>Mermaid diagram could not be rendered.</strong>
        <pre>{state.message}</pre>
      </div>
    );
  }
  return (
    <div
      className="md-diagram"
      role="button"
      tabIndex={0}
      aria-label="Open diagram"
      onClick={() => state.status === "ready" && state.image && onOpen(state.image)}
      onKeyDown={(event) => {
        if (event.key === "Enter" && state.status === "ready" && state.image) onOpen(state.image);
      }}
    >
      {state.status === "rendering" && <span className="md-diagram-pending">Rendering diagram…</span>}
      <div ref={holder} className="md-diagram-image" />
    </div>
  );
}

/** The enlarged diagram, with its own zoom; Escape or "Close diagram" closes it. */
export function DiagramDialog({ image, onClose }: { image: SVGSVGElement; onClose(): void }) {
  const holder = useRef<HTMLDivElement>(null);
  const [zoom, setZoom] = useState(1.5);
  useEffect(() => {
    holder.current?.replaceChildren(image.cloneNode(true));
  }, [image]);
  return (
    <div
      className="md-diagram-dialog"
      role="dialog"
      aria-label="Diagram"
      tabIndex={-1}
      ref={(element) => element?.focus()}
      onKeyDown={(event) => {
        if (event.key === "Escape") {
          event.preventDefault();
          event.stopPropagation();
          onClose();
        }
      }}
      onWheel={(event) => {
        if (event.ctrlKey || event.metaKey) setZoom((current) => Math.min(4, Math.max(0.25, current * Math.exp(-Math.max(-160, Math.min(160, event.deltaY)) / 280))));
      }}
    >
      <div className="md-diagram-dialog-bar">
        <button type="button" aria-label="Zoom out" onClick={() => setZoom((current) => Math.max(0.25, current / 1.25))}>
          −
        </button>
        <span>{Math.round(zoom * 100)}%</span>
        <button type="button" aria-label="Zoom in" onClick={() => setZoom((current) => Math.min(4, current * 1.25))}>
          +
        </button>
        <button type="button" onClick={onClose}>
          Close diagram
        </button>
      </div>
      <div className="md-diagram-dialog-body">
        <div ref={holder} className="md-diagram-image" style={{ zoom }} />
      </div>
    </div>
  );
}
