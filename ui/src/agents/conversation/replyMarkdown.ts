// An assistant reply from Markdown to sanitised HTML. Command-line tables are rewritten first;
// Mermaid blocks are cut out as segments of their own so the view draws them; everything else is
// rendered, sanitised, and then given copy buttons and file links, which are added to the
// sanitised tree so the sanitiser's allowlist stays as strict as for documents.
import { Marked, type Token, type Tokens, type TokensList } from "marked";
import { lexerShortcuts } from "../../review/markdown/lexerShortcuts";
import { sanitizeToFragment } from "../../review/markdown/sanitize";
import { fileUrlPath } from "./linkTargets";
import { rewriteTerminalTables } from "./terminalTables";

export type ReplySegment = { kind: "html"; key: string; html: string } | { kind: "mermaid"; key: string; source: string; complete: boolean };

export const COPY_CODE_LABEL = "Copy code";
export const COPY_INLINE_LABEL = "Copy";
export const FILE_LINK_TITLE = "Open in Vellumark; Cmd/Ctrl-click to open in external editor";

const LINE_ONLY_SUFFIX = /^[^:/?#]+:\d+(?::\d+)?$/;

const renderer = new Marked({ gfm: true, breaks: true, async: false }, lexerShortcuts);

// A file: address the sanitiser would drop is kept as the plain path it names, and
// "name.ext:12" as "./name.ext:12", which would otherwise read as an address scheme.
function localLinks(token: Token): void {
  if (token.type !== "link") return;
  const link = token as Tokens.Link;
  const local = /^file:/i.test(link.href) ? fileUrlPath(link.href) : null;
  if (local !== null) link.href = local;
  else if (LINE_ONLY_SUFFIX.test(link.href)) link.href = `./${link.href}`;
}

const isMermaid = (token: Token): boolean => token.type === "code" && (token as { lang?: string }).lang?.trim().split(/\s/)[0].toLowerCase() === "mermaid";
const fenceClosed = (raw: string): boolean => /\n[ \t]*(`{3,}|~{3,})[ \t]*\n*$/.test(raw);

/** Inline code that names a local file: where its link leads, or null. */
export function inlineFileHref(text: string): string | null {
  const code = text.trim();
  if (/\s/.test(code) || code === "") return null;
  if (/^~\/./.test(code) || /^[A-Za-z]:[\\/]./.test(code)) return code;
  if (code.startsWith("/")) return /^\/[^/]+\/./.test(code) || /^\/[^/]+\.[A-Za-z0-9]+$/.test(code) ? code : null;
  if (/^(?:\.\.?\/)?[\w.-]+(?:\/[\w.-]+)*\.[A-Za-z0-9]+:\d+(?::\d+)?$/.test(code)) return code.startsWith(".") ? code : `./${code}`;
  return null;
}

function button(className: string, label: string, text: string): HTMLButtonElement {
  const element = document.createElement("button");
  element.type = "button";
  element.className = className;
  element.setAttribute("aria-label", label);
  element.title = label;
  element.textContent = text;
  return element;
}

function decorate(root: HTMLElement): void {
  for (const code of root.querySelectorAll("pre > code")) {
    const block = code.parentElement!;
    const holder = document.createElement("div");
    holder.className = "conversation-code-block";
    block.replaceWith(holder);
    holder.append(block, button("conversation-copy-code", COPY_CODE_LABEL, COPY_CODE_LABEL));
  }
  for (const code of root.querySelectorAll("code")) {
    if (code.parentElement?.tagName === "PRE") continue;
    const text = code.textContent ?? "";
    const href = code.closest("a") ? null : inlineFileHref(text);
    let shown: HTMLElement = code;
    if (href !== null) {
      const link = document.createElement("a");
      link.className = "conversation-file-link";
      link.setAttribute("href", href);
      link.title = FILE_LINK_TITLE;
      code.replaceWith(link);
      link.append(code);
      shown = link;
    }
    shown.after(button("conversation-copy-inline", COPY_INLINE_LABEL, "⧉"));
  }
}

const CARET_HOLDERS = "p, li, h1, h2, h3, h4, h5, h6, pre > code, blockquote, td, th";

/** The writing caret, at the end of the last block. */
function addCaret(root: HTMLElement): void {
  const holders = root.querySelectorAll(CARET_HOLDERS);
  const caret = document.createElement("span");
  caret.className = "conversation-writing-caret";
  caret.setAttribute("aria-hidden", "true");
  (holders[holders.length - 1] ?? root).append(caret);
}

function htmlOf(tokens: Token[], links: TokensList["links"], caret: boolean): string {
  const list: TokensList = Object.assign(tokens, { links });
  const fragment = sanitizeToFragment(renderer.parser(list));
  if (!fragment) return "";
  const holder = document.createElement("div");
  holder.append(fragment);
  decorate(holder);
  if (caret) addCaret(holder);
  return holder.innerHTML;
}

/** The reply as rendered segments; Mermaid blocks are complete once their fence is closed. */
export function renderReply(markdown: string, options: { caret?: boolean } = {}): ReplySegment[] {
  const tokens = renderer.lexer(rewriteTerminalTables(markdown.replace(/\r\n?/g, "\n")));
  void renderer.walkTokens(tokens, localLinks);
  const segments: ReplySegment[] = [];
  let pending: Token[] = [];
  const flush = (last: boolean) => {
    if (pending.length === 0) return;
    const html = htmlOf(pending, tokens.links, last && options.caret === true);
    if (html !== "") segments.push({ kind: "html", key: `html-${segments.length}`, html });
    pending = [];
  };
  for (const token of tokens) {
    if (!isMermaid(token)) {
      pending.push(token);
      continue;
    }
    flush(false);
    segments.push({ kind: "mermaid", key: `mermaid-${segments.length}`, source: (token as { text: string }).text, complete: fenceClosed(token.raw) });
  }
  flush(true);
  return segments;
}
