// "Export rendered Markdown as A4 PDF", one export at a time: the destination, the diagrams
// drawn in the light theme, the page handed to the backend while its progress shows, and the
// PDF opened once written. Outside the native shell the web view prints the page instead.
import { useCallback, useRef, useState } from "react";
import { exportRenderedMarkdownPdf, isNativeShell, listenNative, MARKDOWN_PDF_EXPORT_PROGRESS_EVENT, openLocalFile, saveDialog } from "../../ipc";
import { readHideMarkdownPdfWatermark } from "../../preferences/preferences";
import type { Block } from "./blocks";
import { renderDiagram } from "./mermaidRenderer";
import { EXPORT_TITLE, exportError, exportFileName, exportMarkup, exportPage, type ExportFooter } from "./pdfExport";
import { dateTimeText } from "../../common/shownDates";

const DIAGRAM_DEADLINE_MS = 15_000;

export interface PdfExportState {
  running: boolean;
  progress: string | null;
  error: string | null;
}

function withDeadline<T>(work: Promise<T>, ms: number, message: string): Promise<T> {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(message)), ms);
    work.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (failure: unknown) => {
        clearTimeout(timer);
        reject(failure instanceof Error ? failure : new Error(String(failure)));
      },
    );
  });
}

export function usePdfExport(path: string, blocks: readonly Block[], footer: Omit<ExportFooter, "fileName" | "time" | "credit">) {
  const [state, setState] = useState<PdfExportState>({ running: false, progress: null, error: null });
  const running = useRef(false);
  const start = useCallback(async () => {
    if (running.current) return;
    if (!isNativeShell()) {
      window.print();
      return;
    }
    running.current = true;
    const progress = (text: string) => setState({ running: true, progress: text, error: null });
    let stopListening: (() => void) | null = null;
    try {
      progress("Choosing PDF save location");
      const destination = await saveDialog({ title: EXPORT_TITLE, defaultPath: exportFileName(path, new Date()) });
      if (!destination) {
        setState({ running: false, progress: null, error: null });
        return;
      }
      progress("Destination selected");
      const diagrams = new Map<string, string>();
      const drawn = blocks.filter((block) => block.mermaidSource !== null);
      for (const [position, block] of drawn.entries()) {
        const counter = `${position + 1}/${drawn.length}`;
        progress(`Rendering diagram ${counter}`);
        try {
          const image = await withDeadline(renderDiagram(block.mermaidSource ?? "", "light"), DIAGRAM_DEADLINE_MS, `Timed out rendering diagram ${counter}`);
          diagrams.set(block.id, image?.outerHTML ?? "");
        } catch (failure) {
          if (failure instanceof Error && failure.message.startsWith("Timed out")) throw failure;
          diagrams.set(block.id, "<p>Mermaid diagram could not be prepared.</p>");
        }
        progress(`Prepared diagram ${counter}`);
      }
      progress("Diagrams prepared");
      progress("Serializing PDF document");
      const fileName = path.split("/").pop() ?? path;
      const markup = exportMarkup(blocks, diagrams, { ...footer, fileName, time: dateTimeText(new Date()), credit: !readHideMarkdownPdfWatermark() });
      stopListening = listenNative<{ message?: string; stage?: string } | string>(MARKDOWN_PDF_EXPORT_PROGRESS_EVENT, (payload) => {
        const text = typeof payload === "string" ? payload : (payload.message ?? payload.stage ?? null);
        if (text) progress(text);
      });
      await exportRenderedMarkdownPdf({ html: exportPage(document, markup), path: destination });
      setState({ running: false, progress: "PDF captured", error: null });
      await openLocalFile({ path: destination });
    } catch (failure) {
      setState({ running: false, progress: null, error: exportError(failure) });
    } finally {
      stopListening?.();
      running.current = false;
    }
  }, [path, blocks, footer]);
  return { state, start };
}
