// Which lines of a patch the overlay shows in hunk mode: the changes, the context within three
// lines of them, and above each hunk the enclosing lines its first shown line is indented in.
import type { PatchLine } from "../ipc/generated/commandResults";

export const DEFAULT_CONTEXT_LINES = 3;
export const HUNK_PARENT_CONTEXT_LINES = 8;
/** What the backend is asked for: enough above each hunk for the indentation rule. */
export const REQUESTED_CONTEXT_LINES = DEFAULT_CONTEXT_LINES + HUNK_PARENT_CONTEXT_LINES;

export const isChange = (line: PatchLine) => line.kind === "addition" || line.kind === "deletion";
const codeOf = (line: PatchLine) => (line.kind === "context" || isChange(line) ? line.content.slice(1) : line.content);
const indentOf = (text: string) => text.length - text.trimStart().length;
const isBlank = (text: string) => text.trim() === "";

/**
 * The indexes of `lines` to show, in order: in hunk mode each hunk's context within
 * `contextLines` plus its extra context (by hunk position) of a change; in full mode all.
 */
export function visibleLineIndexes(
  lines: readonly PatchLine[],
  contextLines = DEFAULT_CONTEXT_LINES,
  extraContext: ReadonlyMap<number, number> = new Map(),
  full = false,
): number[] {
  if (full) return lines.map((_, index) => index);
  const shown = new Set<number>();
  let start = 0;
  let hunk = -1;
  while (start < lines.length) {
    if (lines[start].kind !== "hunk") {
      shown.add(start);
      start += 1;
      continue;
    }
    let end = start + 1;
    while (end < lines.length && lines[end].kind !== "hunk") end += 1;
    hunk += 1;
    showHunk(lines, start, end, contextLines + (extraContext.get(hunk) ?? 0), shown);
    start = end;
  }
  return [...shown].sort((left, right) => left - right);
}

function showHunk(lines: readonly PatchLine[], header: number, end: number, contextLines: number, shown: Set<number>): void {
  shown.add(header);
  const changes: number[] = [];
  for (let index = header + 1; index < end; index += 1) if (isChange(lines[index])) changes.push(index);
  for (let index = header + 1; index < end; index += 1) {
    const line = lines[index];
    if (line.kind !== "context" || changes.some((change) => Math.abs(change - index) <= contextLines)) shown.add(index);
  }
  let first = -1;
  for (let index = header + 1; index < end; index += 1) {
    if (shown.has(index) && lines[index].kind !== "noNewline" && !isBlank(codeOf(lines[index]))) {
      first = index;
      break;
    }
  }
  if (first < 0) return;
  let indent = indentOf(codeOf(lines[first]));
  for (let index = first - 1; index > header && indent > 0; index -= 1) {
    const line = lines[index];
    const code = codeOf(line);
    if (line.kind !== "context" || isBlank(code)) continue;
    const own = indentOf(code);
    if (own < indent) {
      shown.add(index);
      indent = own;
    }
  }
}

/** "{n} B", "{n.n} KiB" or "{n.n} MiB". */
export function sizeText(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KiB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MiB`;
}

const IMAGE_EXTENSIONS = new Set(["apng", "avif", "gif", "jpeg", "jpg", "png", "svg", "webp"]);

export function isImagePath(path: string): boolean {
  const dot = path.lastIndexOf(".");
  return dot >= 0 && IMAGE_EXTENSIONS.has(path.slice(dot + 1).toLowerCase());
}
