// Preparing a rendered document for a PDF export: the new version's blocks in the light theme,
// lists and tables cut into pieces a page can break between, diagrams drawn as images, a
// footer, and the page's own markup without its scripts, handed to the backend.
import type { Block } from "./blocks";
import { parseBlock } from "./marking";
import { id7 } from "../../common/shownIds";
import { inlineFailureText } from "../../ipc/failurePresentation";

export const EXPORT_TITLE = "Export Markdown as PDF";
export const CREDIT = "Made with Vellumark · https://vellumark.app";

const pad = (value: number) => String(value).padStart(2, "0");

/** "{base name}_{timestamp}.pdf" for the file at `path`. */
export function exportFileName(path: string, now: Date): string {
  const name = path.split("/").pop() ?? "document";
  const base = name.includes(".") ? name.slice(0, name.lastIndexOf(".")) : name;
  const stamp = `${now.getFullYear()}${pad(now.getMonth() + 1)}${pad(now.getDate())}-${pad(now.getHours())}${pad(now.getMinutes())}${pad(now.getSeconds())}`;
  return `${base || "document"}_${stamp}.pdf`;
}

export interface ExportFooter {
  fileName: string;
  time: string;
  /** The compared commit, or null for the uncommitted changes. */
  commit: string | null;
  uncommitted: boolean;
  credit: boolean;
}

const escapeHtml = (text: string) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

/** A list as one list per item (an ordered item keeps its number), a table as one table per body row. */
function pieces(block: Block): string[] {
  const root = parseBlock(block.sourceHtml);
  const list = root.firstElementChild;
  if (block.kind === "list" && list && (list.tagName === "OL" || list.tagName === "UL")) {
    const start = Number(list.getAttribute("start") ?? "1");
    return [...list.children].map((item, position) => {
      const copy = list.cloneNode(false) as Element;
      if (list.tagName === "OL") copy.setAttribute("start", String(start + position));
      copy.append(item.cloneNode(true));
      return copy.outerHTML;
    });
  }
  const table = root.querySelector("table");
  const rows = table ? [...table.querySelectorAll("tbody > tr")] : [];
  if (block.kind === "table" && table && rows.length >= 2) {
    return rows.map((row, position) => {
      const copy = table.cloneNode(true) as Element;
      if (position > 0) copy.querySelector("thead")?.remove();
      const body = copy.querySelector("tbody");
      body?.replaceChildren(row.cloneNode(true));
      return copy.outerHTML;
    });
  }
  return [block.sourceHtml];
}

/** The export markup: `diagrams` holds each diagram block's image markup by block id. */
export function exportMarkup(blocks: readonly Block[], diagrams: ReadonlyMap<string, string>, footer: ExportFooter): string {
  const parts: string[] = [];
  let keep: string | null = null;
  for (const block of blocks) {
    if (block.pageBreak) {
      if (keep !== null) parts.push(keep);
      keep = null;
      parts.push('<div class="md-pdf-page-break"></div>');
      continue;
    }
    const shown = block.mermaidSource !== null ? [`<figure class="md-pdf-diagram">${diagrams.get(block.id) ?? ""}</figure>`] : pieces(block);
    shown.forEach((piece, position) => {
      // A paragraph ending in ":" stays with the first piece that follows it.
      if (keep !== null && position === 0 && (block.kind === "table" || block.kind === "list" || block.mermaidSource !== null)) {
        parts.push(`<div class="md-pdf-keep">${keep}${piece}</div>`);
        keep = null;
        return;
      }
      if (keep !== null) parts.push(keep);
      keep = null;
      if (block.kind === "paragraph" && block.source.trimEnd().endsWith(":")) keep = piece;
      else parts.push(`<div class="md-pdf-piece">${piece}</div>`);
    });
  }
  if (keep !== null) parts.push(keep);
  const where = footer.commit ? `Commit ${id7(footer.commit)}` : "Working tree";
  const meta = [footer.fileName, footer.time, where, footer.uncommitted ? "Uncommitted changes" : "No uncommitted changes"].map(escapeHtml).join(" · ");
  return `<main class="md-pdf-document md-theme-light">${parts.join("")}</main><footer class="md-pdf-footer"><span>${meta}</span>${footer.credit ? `<span>${escapeHtml(CREDIT)}</span>` : ""}<span class="md-pdf-page-number"></span></footer>`;
}

/** The page copied without its scripts, its body replaced by the export markup. */
export function exportPage(page: Document, markup: string): string {
  const copy = page.documentElement.cloneNode(true) as HTMLElement;
  copy.querySelectorAll("script, noscript").forEach((node) => node.remove());
  copy.setAttribute("data-theme", "light");
  const body = copy.querySelector("body");
  if (body) body.innerHTML = markup;
  const style = page.createElement("style");
  style.textContent =
    "@page{size:A4;margin:18mm 16mm 22mm}.md-pdf-piece,.md-pdf-keep,.md-pdf-diagram{break-inside:avoid}.md-pdf-page-break{break-after:page}" +
    ".md-pdf-footer{position:fixed;bottom:0;left:0;right:0;display:flex;gap:12px;font-size:9px;color:#656d76}.md-pdf-page-number::after{content:counter(page)}";
  copy.querySelector("head")?.append(style);
  return `<!DOCTYPE html>${copy.outerHTML}`;
}

/** The export's text for a failure. */
export const exportError = (failure: unknown): string => {
  const text = failure instanceof Error || typeof failure === "string" ? inlineFailureText(failure) : "";
  return text.trim() === "" ? "PDF export failed" : text;
};
