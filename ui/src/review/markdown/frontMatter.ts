// The metadata block at the very start of a document: "---", simple "name: value" lines, "---".
// Anything richer than names with values, continuations, blanks and comments is not front
// matter, and the text renders as ordinary Markdown.

export interface FrontMatter {
  entries: { name: string; value: string }[];
  /** Lines the block covers, the two "---" lines included. */
  lineCount: number;
  source: string;
}

const ENTRY = /^([A-Za-z0-9_.-]+)\s*:(?:\s+(.*))?$/;
const BLOCK_SCALAR = /^[|>][+-]?[0-9]?[+-]?$/;

function unquote(value: string): string {
  if (value.length >= 2 && value.startsWith("'") && value.endsWith("'")) return value.slice(1, -1).replace(/''/g, "'");
  if (value.length >= 2 && value.startsWith('"') && value.endsWith('"')) return value.slice(1, -1);
  return value;
}

/** The front matter of normalised text ("\n" line breaks), or null when it has none. */
export function readFrontMatter(text: string): FrontMatter | null {
  const body = text.startsWith("\uFEFF") ? text.slice(1) : text;
  const lines = body.split("\n");
  if (lines[0] !== "---") return null;
  const close = lines.indexOf("---", 1);
  if (close < 0) return null;
  const entries: { name: string; value: string }[] = [];
  for (const line of lines.slice(1, close)) {
    if (line.trim() === "" || line.trimStart().startsWith("#")) continue;
    if (/^\s/.test(line)) {
      const last = entries.at(-1);
      if (!last) return null;
      last.value = last.value === "" ? line.trim() : `${last.value} ${line.trim()}`;
      continue;
    }
    const entry = ENTRY.exec(line);
    if (!entry) return null;
    const raw = (entry[2] ?? "").trim();
    entries.push({ name: entry[1], value: BLOCK_SCALAR.test(raw) ? "" : unquote(raw) });
  }
  return { entries, lineCount: close + 1, source: lines.slice(0, close + 1).join("\n") };
}
