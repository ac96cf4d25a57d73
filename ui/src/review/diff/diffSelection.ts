// What a text selection in the diff hands to an agent: whether it covers only added lines, only
// removed lines or anything else, and, within one line, that line's number and text.
import type { DiffSelectionKind } from "../../agents/requests/reviewHandoff";

export interface SelectedRow {
  /** The row's line kind ("addition", "deletion", "context", "hunk", …). */
  kind: string;
  newLine: number | null;
  text: string;
}

export function selectionKind(rows: readonly SelectedRow[]): DiffSelectionKind {
  const code = rows.filter((row) => row.kind === "addition" || row.kind === "deletion" || row.kind === "context");
  if (code.length > 0 && code.every((row) => row.kind === "addition")) return "added";
  if (code.length > 0 && code.every((row) => row.kind === "deletion")) return "removed";
  return "mixed";
}

/** The line of a selection inside one row; nothing for a selection over several. */
export function selectionLine(rows: readonly SelectedRow[]): { lineNumber: number | null; fullLine: string | null } {
  if (rows.length !== 1) return { lineNumber: null, fullLine: null };
  return { lineNumber: rows[0].newLine, fullLine: rows[0].text };
}
