// One version of a Markdown document as blocks: the front matter, then the renderer's top-level
// elements, each rendered on its own and sanitised, with the source lines it came from and the
// lines of its list items, table rows and code lines.
import { Lexer, Marked, type Token, type Tokens } from "marked";
import { lexerShortcuts } from "./lexerShortcuts";
import { anchorCounter } from "./anchors";
import { readFrontMatter } from "./frontMatter";
import { sanitizeToFragment } from "./sanitize";

export interface Block {
  /** "{start line}:{end line}:{index}" */
  id: string;
  kind: string;
  source: string;
  startLine: number;
  endLine: number;
  /** The rendered, sanitised HTML without change marks, rendered when first read. */
  readonly sourceHtml: string;
  /** The diagram text of a "mermaid" code block. */
  mermaidSource: string | null;
  pageBreak: boolean;
}

const renderer = new Marked({ gfm: true, breaks: true, async: false }, lexerShortcuts);

/**
 * Chunks are cut only once they are this long. Shorter chunks lex faster still, and two versions
 * of a document share more of them: a 450 KB pair lexes in half the time at a kilobyte as at four.
 */
const CHUNK_CHARS = 1024;
/** An ATX heading after a blank line: where a new top-level block starts whatever came before. */
const HEADING_AFTER_BLANK = /\n[ \t]*\n(?=#{1,6}(?:[ \t\n]|$))/g;
const FENCE_LINE = /^[ \t]*(`{3,}|~{3,})[ \t]*$/;

/**
 * Whether a chunk ends where the whole document's lexing would also end its last block: not
 * inside a code fence or a raw HTML block still open at the end of the chunk, which would go on
 * past a blank line, nor inside a list or quote that holds either.
 */
function endsCleanly(tokens: readonly Token[]): boolean {
  let last: Token | undefined;
  for (const token of tokens) if (token.type !== "space") last = token;
  if (!last) return true;
  if (last.type === "html") return false;
  const raw = last.raw.replace(/\s+$/, "");
  if (last.type === "code") {
    const opener = /^[ \t]*(`{3,}|~{3,})/.exec(raw);
    if (!opener) return true;
    const closer = FENCE_LINE.exec(raw.slice(raw.lastIndexOf("\n") + 1));
    return raw.includes("\n") && closer !== null && closer[1][0] === opener[1][0] && closer[1].length >= opener[1].length;
  }
  // Paragraphs, tables and the rest end at a blank line; a list or quote may hold a fence or raw
  // HTML that is still open.
  return (last.type !== "list" && last.type !== "blockquote") || !/```|~~~|</.test(raw);
}

/**
 * The document's top-level tokens, lexed in chunks cut before headings that follow a blank line.
 * The lexer slows down far more than in proportion on long input in the web view's engine (a
 * 60 KiB document took over a second whole, a fifteenth of that in chunks); a cut is kept only
 * where the chunk before it ends cleanly, else the rest is lexed whole. Only block tokens are
 * needed (each block is rendered from its own source), so the inline pass is left out.
 * `lexed` keeps the tokens of each chunk by its text, for another version of the same document:
 * the chunks both share are lexed once (the tokens are only read).
 */
export function topLevelTokens(text: string, chunkChars = CHUNK_CHARS, lexed?: Map<string, Token[]>): Token[] {
  const lexer = new Lexer(renderer.defaults);
  const tokens: Token[] = [];
  let start = 0;
  const lexChunk = (chunkText: string): Token[] => {
    const known = lexed?.get(chunkText);
    if (known) return known;
    const chunk = lexer.blockTokens(chunkText, []);
    lexed?.set(chunkText, chunk);
    return chunk;
  };
  for (const found of text.matchAll(HEADING_AFTER_BLANK)) {
    const cut = found.index + found[0].length;
    if (cut - start < chunkChars) continue;
    const chunk = lexChunk(text.slice(start, cut));
    if (!endsCleanly(chunk)) return [...tokens, ...lexer.blockTokens(text.slice(start), [])];
    tokens.push(...chunk);
    start = cut;
  }
  return [...tokens, ...lexer.blockTokens(text.slice(start), [])];
}

const ESCAPED_INLINE_TAG = /&lt;(\/?)(i|em|b|strong|code|del|s|mark|sub|sup|br)\s*\/?&gt;/gi;
const PAGE_BREAK = /^(?:<pagebreak\s*\/?>|<div\s+style\s*=\s*(["'])\s*page-break-after\s*:\s*always\s*;?\s*\1\s*>\s*<\/div>)$/i;
const TOC = /^\[toc\]$/i;
const LIST_MARKER = /^\s*(?:[-*+]|\d{1,9}[.)])(?:\s|$)/;

export const normaliseLineBreaks = (text: string) => text.replace(/\r\n?/g, "\n");

const escapeHtml = (text: string) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");

/** Column shares of a table: each column scores 6 to 48 from its longest word and its text. */
export function columnWidths(columns: readonly (readonly string[])[]): number[] {
  const scores = columns.map((cells) => {
    const text = cells.join(" ");
    const longest = Math.max(0, ...text.split(/\s+/).map((word) => word.length));
    return Math.min(48, Math.max(6, longest + 2, 4 * Math.sqrt(text.length)));
  });
  const sum = scores.reduce((total, score) => total + score, 0);
  return scores.map((score) => score / sum);
}

function holder(html: string): HTMLElement | null {
  const fragment = sanitizeToFragment(html);
  if (!fragment) return null;
  const element = document.createElement("div");
  element.append(fragment);
  return element;
}

interface Heading {
  depth: number;
  text: string;
  anchor: string;
}

function tocHtml(headings: readonly Heading[]): string {
  const items = headings.map((heading) => `<li class="md-toc-depth-${heading.depth}"><a href="#${escapeHtml(heading.anchor)}">${escapeHtml(heading.text)}</a></li>`);
  return `<nav class="md-toc"><p class="md-toc-title">Contents</p><ul>${items.join("")}</ul></nav>`;
}

function frontMatterHtml(entries: readonly { name: string; value: string }[]): string {
  const rows = entries.map((entry) => `<tr><td>${escapeHtml(entry.name)}</td><td>${escapeHtml(entry.value)}</td></tr>`).join("");
  return `<table class="md-front-matter"><thead><tr><th>Metadata</th><th>Value</th></tr></thead><tbody>${rows}</tbody></table>`;
}

/** Records source lines on list items, table rows and code lines, and the headings' anchors. */
function decorate(element: HTMLElement, token: Token, startLine: number, source: string, anchor: string | null): void {
  const lines = source.split("\n");
  if (token.type === "list") {
    const markers = lines.flatMap((line, offset) => (LIST_MARKER.test(line) ? [startLine + offset] : []));
    const items = element.querySelectorAll("li");
    if (markers.length === items.length) items.forEach((item, position) => item.setAttribute("data-line", String(markers[position])));
  } else if (token.type === "table") {
    const table = element.querySelector("table");
    table?.querySelectorAll("tr").forEach((row, position) => row.setAttribute("data-line", String(startLine + (position === 0 ? 0 : position + 1))));
    const { header, rows } = token as Tokens.Table;
    const widths = columnWidths(header.map((cell, column) => [cell.text, ...rows.map((row) => row[column]?.text ?? "")]));
    if (table) {
      const group = document.createElement("colgroup");
      for (const width of widths) {
        const column = document.createElement("col");
        column.style.width = `${(width * 100).toFixed(2)}%`;
        group.append(column);
      }
      table.prepend(group);
    }
  } else if (token.type === "code") {
    const code = element.querySelector("pre > code");
    if (code) {
      const fenced = /^\s{0,3}(```|~~~)/.test(source);
      const text = (code.textContent ?? "").replace(/\n$/, "");
      code.replaceChildren(
        ...text.split("\n").map((line, offset) => {
          const span = document.createElement("span");
          span.className = "md-code-line";
          span.setAttribute("data-line", String(startLine + offset + (fenced ? 1 : 0)));
          span.textContent = `${line}\n`;
          return span;
        }),
      );
    }
  } else if (token.type === "heading" && anchor !== null) {
    element.querySelector("h1, h2, h3, h4, h5, h6")?.setAttribute("data-anchor", anchor);
  }
}

/** The renderer's HTML of one block, before sanitising. */
function blockHtml(source: string, headings: readonly Heading[]): string {
  if (TOC.test(source.trim())) return tocHtml(headings);
  return renderer.parse(source.replace(ESCAPED_INLINE_TAG, "<$1$2>")) as string;
}

/**
 * Every block's HTML sanitised in one pass, cut apart again at marks no document can forge;
 * one pass per block where the markup does not come apart cleanly (an unclosed raw tag).
 */
function sanitizeAll(htmls: readonly string[]): (HTMLElement | null)[] {
  if (htmls.length === 0) return [];
  const cut = `md-cut-${Math.random().toString(36).slice(2)}`;
  const all = sanitizeToFragment(htmls.join(`<hr class="${cut}">`));
  if (all) {
    const parts: HTMLElement[] = [document.createElement("div")];
    for (const node of [...all.childNodes]) {
      if (node instanceof HTMLElement && node.tagName === "HR" && node.className === cut) parts.push(document.createElement("div"));
      else (parts.at(-1) as HTMLElement).append(node);
    }
    // Markup that moved across a cut (a stray table row) leaves a block empty: cut per block then.
    if (parts.length === htmls.length && parts.every((part, position) => part.hasChildNodes() || htmls[position].trim() === "")) return parts;
  }
  return htmls.map(holder);
}

/**
 * Blocks are rendered when their HTML is first read, a batch of neighbours at a time, so a long
 * document shows its first screen without rendering the rest; a batch is sanitised in one pass.
 */
export const RENDER_BATCH = 64;

interface Unrendered {
  block: Block;
  token: Token;
  anchor: string | null;
  html: string | undefined;
}

/** Renders, sanitises and decorates the blocks of one batch, each left with its final HTML. */
function renderBatch(entries: readonly Unrendered[], headings: readonly Heading[]): void {
  const parsed = entries.map((entry) => {
    try {
      return { entry, html: blockHtml(entry.block.source, headings) };
    } catch (failure) {
      entry.html = errorHtml(failure);
      return null;
    }
  });
  const rendered = parsed.filter((each) => each !== null);
  const sanitised = sanitizeAll(rendered.map((each) => each.html));
  rendered.forEach(({ entry }, position) => {
    const element = sanitised[position];
    const { block } = entry;
    if (!element) {
      entry.html = `<pre class="md-unsanitised">${escapeHtml(block.source)}</pre>`;
      return;
    }
    try {
      if (block.kind !== "toc") decorate(element, entry.token, block.startLine, block.source, entry.anchor);
      entry.html = element.innerHTML;
    } catch (failure) {
      entry.html = errorHtml(failure);
    }
  });
}

/** The blocks of one version of a document; `lexed` as for topLevelTokens. */
export function documentBlocks(input: string, lexed?: Map<string, Token[]>): Block[] {
  const text = normaliseLineBreaks(input);
  const blocks: Block[] = [];
  let offset = 0;
  let lineOffset = 0;
  const front = readFrontMatter(text);
  const push = (block: Omit<Block, "id">): Block => {
    const made = { ...block, id: `${block.startLine}:${block.endLine}:${blocks.length}` };
    blocks.push(made);
    return made;
  };
  if (front) {
    const body = holder(frontMatterHtml(front.entries));
    push({ kind: "frontMatter", source: front.source, startLine: 1, endLine: front.lineCount, sourceHtml: body?.innerHTML ?? "", mermaidSource: null, pageBreak: false });
    offset = Math.min(text.length, (text.startsWith("\uFEFF") ? 1 : 0) + front.source.length + 1);
    lineOffset = front.lineCount;
  }
  const rest = text.slice(offset);
  const tokens = topLevelTokens(rest, CHUNK_CHARS, lexed).filter((token) => token.type !== "space");
  const nextAnchor = anchorCounter();
  const anchors = tokens.map((token) => (token.type === "heading" ? nextAnchor((token as Tokens.Heading).text) : null));
  const headings = tokens.flatMap((token, position) => (token.type === "heading" ? [{ depth: (token as Tokens.Heading).depth, text: (token as Tokens.Heading).text.replace(/[`*_~]/g, ""), anchor: anchors[position] ?? "" }] : []));
  let cursor = 0;
  let line = 1;
  let counted = 0;
  const unrendered: Unrendered[] = [];
  tokens.forEach((token, position) => {
    const source = token.raw.replace(/\n+$/, "");
    if (source.trim() === "") return;
    const found = rest.indexOf(source, cursor);
    const at = found >= 0 ? found : cursor;
    line += newlinesBetween(rest, counted, at);
    counted = at;
    const startLine = lineOffset + line;
    const endLine = startLine + source.split("\n").length - 1;
    cursor = at + source.length;
    const code = token.type === "code" ? (token as Tokens.Code) : null;
    const mermaidSource = code && (code.lang ?? "").trim().toLowerCase() === "mermaid" ? code.text : null;
    const pageBreak = PAGE_BREAK.test(source.trim());
    const kind = TOC.test(source.trim()) ? "toc" : pageBreak ? "pageBreak" : token.type;
    const sourceHtml = pageBreak ? `<div class="md-page-break" role="separator" aria-label="Page break"></div>` : "";
    const block = push({ kind, source, startLine, endLine, sourceHtml, mermaidSource, pageBreak });
    if (pageBreak || mermaidSource !== null) return;
    const entry: Unrendered = { block, token, anchor: anchors[position], html: undefined };
    const batch = Math.floor(unrendered.length / RENDER_BATCH);
    unrendered.push(entry);
    Object.defineProperty(block, "sourceHtml", {
      enumerable: true,
      configurable: true,
      get: () => {
        if (entry.html === undefined) renderBatch(unrendered.slice(batch * RENDER_BATCH, (batch + 1) * RENDER_BATCH), headings);
        return entry.html ?? "";
      },
    });
  });
  return blocks;
}

const errorHtml = (failure: unknown) => `<p class="md-block-error">${escapeHtml(failure instanceof Error ? failure.message : String(failure))}</p>`;

function newlinesBetween(text: string, from: number, to: number): number {
  let count = 0;
  for (let at = text.indexOf("\n", from); at >= 0 && at < to; at = text.indexOf("\n", at + 1)) count += 1;
  return count;
}
