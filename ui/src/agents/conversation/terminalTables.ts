// Tables printed by command-line tools lose their layout in a reply: a block of column names
// followed by numbered groups of as many lines, one line per column. Three or more such groups
// are written back as a Markdown table; code fences are left alone.
const FENCE = /^\s*(```|~~~)/;
const NUMBERED = /^\d+[.)]?$/;
const MIN_COLUMNS = 2;
const MAX_COLUMNS = 6;
const MIN_ROWS = 3;

const isBlank = (line: string): boolean => line.trim() === "";
const cell = (line: string): string => line.trim().replace(/\|/g, "\\|");
const row = (cells: readonly string[]): string => `| ${cells.map(cell).join(" | ")} |`;

/** The end (exclusive) of the run of non-blank lines starting at `start`, stopping at a fence. */
function blockEnd(lines: readonly string[], start: number): number {
  let end = start;
  while (end < lines.length && !isBlank(lines[end]) && (end === start || !FENCE.test(lines[end]))) end += 1;
  return end;
}

/** The numbered groups after a header of `width` lines ending at `from`, and where the last ends. */
function numberedGroups(lines: readonly string[], from: number, width: number): { groups: string[][]; end: number } {
  const groups: string[][] = [];
  let end = from;
  let at = from;
  for (;;) {
    while (at < lines.length && isBlank(lines[at])) at += 1;
    if (at >= lines.length || FENCE.test(lines[at])) break;
    const groupEnd = blockEnd(lines, at);
    const group = lines.slice(at, groupEnd);
    if (group.length !== width || !NUMBERED.test(group[0].trim())) break;
    groups.push(group);
    end = groupEnd;
    at = groupEnd;
  }
  return { groups, end };
}

export function rewriteTerminalTables(text: string): string {
  const lines = text.split("\n");
  const out: string[] = [];
  let fence: string | null = null;
  let at = 0;
  while (at < lines.length) {
    const line = lines[at];
    const opener = FENCE.exec(line);
    if (fence !== null || opener) {
      if (fence === null) fence = opener![1];
      else if (line.trim().startsWith(fence)) fence = null;
      out.push(line);
      at += 1;
      continue;
    }
    if (isBlank(line)) {
      out.push(line);
      at += 1;
      continue;
    }
    const end = blockEnd(lines, at);
    const header = lines.slice(at, end);
    if (header.length >= MIN_COLUMNS && header.length <= MAX_COLUMNS) {
      const { groups, end: tableEnd } = numberedGroups(lines, end, header.length);
      if (groups.length >= MIN_ROWS) {
        out.push(row(header), `| ${header.map(() => "---").join(" | ")} |`, ...groups.map(row));
        at = tableEnd;
        continue;
      }
    }
    out.push(...header);
    at = end;
  }
  return out.join("\n");
}
