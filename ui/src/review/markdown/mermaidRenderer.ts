// Draws Mermaid diagrams. The renderer is a large module, so it is loaded only when a document
// has a diagram; it runs one diagram at a time, strict (no click handlers, no HTML), with text
// labels because HTML labels would sit in the foreignObject the image sanitiser removes.
import { sanitizeDiagramSvg } from "./diagramSanitize";

export type DiagramTheme = "light" | "dark";

type MermaidApi = (typeof import("mermaid"))["default"];
let loaded: Promise<MermaidApi> | null = null;
let queue: Promise<unknown> = Promise.resolve();
let counter = 0;

const load = () => (loaded ??= import("mermaid").then((module) => module.default));

/** The diagram as a sanitised image, or an error with the renderer's message. */
export function renderDiagram(source: string, theme: DiagramTheme): Promise<SVGSVGElement | null> {
  const run = async () => {
    const mermaid = await load();
    mermaid.initialize({
      startOnLoad: false,
      securityLevel: "strict",
      theme: theme === "dark" ? "dark" : "default",
      htmlLabels: false,
      flowchart: { htmlLabels: false },
      fontFamily: "Inter Variable, system-ui, sans-serif",
    });
    counter += 1;
    const id = `vellumark-diagram-${counter}`;
    try {
      const { svg } = await mermaid.render(id, source);
      return sanitizeDiagramSvg(svg);
    } finally {
      // A failed render can leave its scratch element behind.
      document.getElementById(`d${id}`)?.remove();
      document.getElementById(id)?.remove();
    }
  };
  const result = queue.then(run, run);
  queue = result.catch(() => undefined);
  return result;
}
