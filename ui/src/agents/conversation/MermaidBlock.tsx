// A Mermaid block of a reply: the diagram once its text is complete, drawn with the document's
// theme by the review's strict renderer (no click handlers, scripts or links survive), or the
// code; a copy button for the code; a click on the diagram opens the viewer.
import { useContext, useEffect, useRef, useState } from "react";
import { errorMessage } from "../../ipc";
import { renderDiagram } from "../../review/markdown/mermaidRenderer";
import { useDocumentTheme } from "../../review/markdown/useDocumentTheme";
import { ConversationBackendContext } from "./conversationBackend";
import { COPIED_MS, COPIED_TEXT } from "./copyText";
import { DiagramViewer } from "./DiagramViewer";

type DiagramState = { status: "rendering" } | { status: "ready"; image: SVGSVGElement | null } | { status: "failed"; message: string };

export const COPY_MERMAID_LABEL = "Copy Mermaid code";

export function MermaidBlock({ source, complete }: { source: string; complete: boolean }) {
  const theme = useDocumentTheme();
  const backend = useContext(ConversationBackendContext);
  const [showCode, setShowCode] = useState(false);
  const [copied, setCopied] = useState(false);
  const [state, setState] = useState<DiagramState>({ status: "rendering" });
  const [viewing, setViewing] = useState<SVGSVGElement | null>(null);
  const holder = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!complete) return;
    let current = true;
    setState({ status: "rendering" });
    renderDiagram(source, theme).then(
      (image) => current && setState({ status: "ready", image }),
      (failure: unknown) => current && setState({ status: "failed", message: errorMessage(failure) }),
    );
    return () => {
      current = false;
    };
  }, [source, theme, complete]);

  useEffect(() => {
    if (state.status === "ready" && !showCode) holder.current?.replaceChildren(...(state.image ? [state.image.cloneNode(true)] : []));
  }, [state, showCode]);

  useEffect(() => {
    if (!copied) return;
    const timer = window.setTimeout(() => setCopied(false), COPIED_MS);
    return () => window.clearTimeout(timer);
  }, [copied]);

  const image = state.status === "ready" ? state.image : null;
  return (
    <figure className="conversation-diagram">
      <div className="conversation-diagram-toolbar">
        <button type="button" onClick={() => setShowCode(!showCode)}>
          {showCode ? "Diagram" : "Code"}
        </button>
        <button
          type="button"
          aria-label={COPY_MERMAID_LABEL}
          title={COPY_MERMAID_LABEL}
          onClick={() => void backend.copyText(source).then(() => setCopied(true), () => undefined)}
        >
          {copied ? COPIED_TEXT : "Copy"}
        </button>
      </div>
      {showCode ? (
        <pre className="conversation-diagram-code">
          <code>{source}</code>
        </pre>
      ) : state.status === "failed" ? (
        <p className="conversation-diagram-failed" role="alert">
          Diagram could not be rendered: {state.message}
        </p>
      ) : (
        <div
          className="conversation-diagram-box"
          role={image ? "button" : undefined}
          tabIndex={image ? 0 : undefined}
          aria-label={image ? "Open diagram" : undefined}
          onClick={() => image && setViewing(image)}
          onKeyDown={(event) => {
            if (event.key === "Enter" && image) setViewing(image);
          }}
        >
          {state.status === "rendering" && <span className="conversation-diagram-pending">Rendering diagram…</span>}
          <div ref={holder} className="conversation-diagram-image" />
        </div>
      )}
      {viewing && <DiagramViewer image={viewing} onClose={() => setViewing(null)} />}
    </figure>
  );
}
