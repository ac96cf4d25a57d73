// One diagram of the document: "Rendering diagram…" while it draws, the image when done, the
// renderer's message when it cannot be drawn. A click opens it enlarged.
import { useEffect, useLayoutEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { errorMessage } from "../../ipc";
import { panWhileDragging } from "../diff/pointerDrags";
import type { DiagramCounterpart } from "./diagramCounterpart";
import { diagramSize, fitDiagramZoom } from "./diagramFit";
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

  if (state.status === "failed") return <DiagramFailure message={state.message} />;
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

/** A diagram the renderer could not draw, with its message. */
function DiagramFailure({ message }: { message: string }) {
  return (
    <div className="md-diagram failed" role="alert">
      <strong>Mermaid diagram could not be rendered.</strong>
      <pre>{message}</pre>
    </div>
  );
}

/** What the enlarged diagram shows: the image clicked, and the other side's version of a changed one. */
export interface OpenedDiagram {
  image: SVGSVGElement;
  counterpart: DiagramCounterpart | null;
  theme: DiagramTheme;
}

/** One image of the dialog, cloned in so the document keeps its own. */
function DialogImage({ image, zoom, label }: { image: SVGSVGElement; zoom: number; label: string | null }) {
  const holder = useRef<HTMLDivElement>(null);
  useEffect(() => {
    // Drawn at its own size, so the dialog's zoom (and its fit) scale it exactly.
    const copy = image.cloneNode(true) as SVGSVGElement;
    const size = diagramSize(image);
    if (size.width > 0 && size.height > 0) {
      copy.style.width = `${size.width}px`;
      copy.style.height = `${size.height}px`;
      copy.style.maxWidth = "none";
    }
    holder.current?.replaceChildren(copy);
  }, [image]);
  return (
    <figure className="md-diagram-version" aria-label={label ?? undefined}>
      {label && <figcaption>{label}</figcaption>}
      <div ref={holder} className="md-diagram-image" style={{ zoom }} />
    </figure>
  );
}

/**
 * The enlarged diagram, with its own zoom and pan (dragging the picture scrolls it); a changed
 * diagram of the split layout can be shown beside the other side's version. Escape or "Close
 * diagram" closes it.
 */
export function DiagramDialog({ opened, onClose }: { opened: OpenedDiagram; onClose(): void }) {
  const { image, counterpart, theme } = opened;
  const body = useRef<HTMLDivElement>(null);
  const [zoom, setZoom] = useState(1.5);
  const [comparing, setComparing] = useState(false);
  const [other, setOther] = useState<DiagramState | null>(null);
  // The other version is drawn as the dialog opens, so comparing shows it at once.
  useEffect(() => {
    if (!counterpart) return;
    let current = true;
    setOther({ status: "rendering" });
    renderDiagram(counterpart.source, theme).then(
      (rendered) => current && setOther({ status: "ready", image: rendered }),
      (failure: unknown) => current && setOther({ status: "failed", message: errorMessage(failure) }),
    );
    return () => {
      current = false;
    };
  }, [counterpart, theme]);

  const onPointerDown = (event: ReactPointerEvent<HTMLDivElement>) => {
    const element = body.current;
    if (!element || event.button !== 0) return;
    event.preventDefault();
    panWhileDragging(element, event);
  };

  const ownLabel = counterpart ? (counterpart.label === "Before" ? "After" : "Before") : null;
  const shownOther = comparing && counterpart ? other : null;
  const otherImage = shownOther?.status === "ready" ? shownOther.image : null;
  // Opened, and whenever the comparison changes, the diagrams are fitted to the dialog; the
  // zoom buttons and the wheel take over from there.
  useLayoutEffect(() => {
    const element = body.current;
    if (!element) return;
    const sizes = [diagramSize(image), ...(otherImage ? [diagramSize(otherImage)] : [])];
    setZoom(fitDiagramZoom(sizes, { width: element.clientWidth, height: element.clientHeight }, shownOther !== null));
  }, [image, otherImage, shownOther !== null]); // eslint-disable-line react-hooks/exhaustive-deps

  return (
    <div
      className="md-diagram-scrim"
      onPointerDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
    <div
      className="md-diagram-dialog"
      aria-modal="true"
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
        {counterpart && (
          <button type="button" aria-pressed={comparing} onClick={() => setComparing((current) => !current)}>
            Compare with {counterpart.label}
          </button>
        )}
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
      <div ref={body} className={`md-diagram-dialog-body${shownOther ? " comparing" : ""}`} onPointerDown={onPointerDown}>
        {shownOther && counterpart?.label === "Before" && <CounterpartImage state={shownOther} zoom={zoom} label="Before" />}
        <DialogImage image={image} zoom={zoom} label={shownOther ? ownLabel : null} />
        {shownOther && counterpart?.label === "After" && <CounterpartImage state={shownOther} zoom={zoom} label="After" />}
      </div>
    </div>
    </div>
  );
}

/** The other side's version while it renders, once drawn, or why it could not be. */
function CounterpartImage({ state, zoom, label }: { state: DiagramState; zoom: number; label: string }) {
  if (state.status === "ready" && state.image) return <DialogImage image={state.image} zoom={zoom} label={label} />;
  return (
    <figure className="md-diagram-version" aria-label={label}>
      <figcaption>{label}</figcaption>
      {state.status === "rendering" && <span className="md-diagram-pending">Rendering diagram…</span>}
      {state.status === "failed" && <DiagramFailure message={state.message} />}
    </figure>
  );
}
