// Find in the open file: non-overlapping occurrences of the trimmed text in every shown code
// line (unified) or cell (split), case-insensitive unless asked otherwise.
import type { PatchLine } from "../../ipc/generated/commandResults";
import type { DiffRow } from "./diffRows";

export interface FindMatch {
  row: number;
  side: "left" | "right" | "both";
  /** Offsets in the line's text without its prefix. */
  start: number;
  end: number;
}

const codeText = (line: PatchLine) => (line.kind === "context" || line.kind === "addition" || line.kind === "deletion" ? line.content.slice(1) : null);

export function occurrences(text: string, query: string, matchCase: boolean): number[] {
  const needle = matchCase ? query : query.toLowerCase();
  const haystack = matchCase ? text : text.toLowerCase();
  const found: number[] = [];
  for (let at = haystack.indexOf(needle); needle !== "" && at >= 0; at = haystack.indexOf(needle, at + needle.length)) found.push(at);
  return found;
}

export function findMatches(lines: readonly PatchLine[], rows: readonly DiffRow[], rawQuery: string, matchCase: boolean): FindMatch[] {
  const query = rawQuery.trim();
  if (query === "") return [];
  const matches: FindMatch[] = [];
  const add = (row: number, side: FindMatch["side"], index: number | null) => {
    if (index === null) return;
    const text = codeText(lines[index]);
    if (text === null) return;
    for (const start of occurrences(text, query, matchCase)) matches.push({ row, side, start, end: start + query.length });
  };
  rows.forEach((row, position) => {
    if (row.kind === "line") add(position, "both", row.index);
    else if (row.kind === "pair") {
      add(position, "left", row.left);
      add(position, "right", row.right);
    }
  });
  return matches;
}

/** "{i}/{n}" or "No matches". */
export const matchCountText = (active: number, count: number) => (count === 0 ? "No matches" : `${(((active % count) + count) % count) + 1}/${count}`);
