// Page breaks written into the new version's source with the review's own line edits: a page
// break goes after a block as a line of its own between blank lines (the Markdown renderer
// makes it a block only so), and leaves by merging its line into a neighbour.
export const PAGE_BREAK_LINE = "<pagebreak />";

export type SourceLineKind = "context" | "addition";

export interface SourceLine {
  newLine: number;
  kind: SourceLineKind;
  text: string;
}

export type PageBreakStep =
  | { action: "split"; line: SourceLine; left: string; right: string }
  | { action: "mergeWithPrevious" | "mergeWithNext"; line: SourceLine; newContent: string };

/** The new version's lines, 1-based by position + 1, without the empty piece after a last line break. */
export function sourceLines(text: string): string[] {
  const lines = text.replace(/\r\n?/g, "\n").split("\n");
  if (lines.length > 0 && lines[lines.length - 1] === "") lines.pop();
  return lines;
}

const blank = (text: string | undefined): text is string => text !== undefined && text.trim() === "";

/**
 * The line edits, in order, that put a page break after the block ending at line `endLine`;
 * each names the line as it will be when its turn comes. None when a line to edit cannot be
 * edited (`kindOf` answers null for it).
 */
export function insertPageBreakSteps(lines: readonly string[], kindOf: (newLine: number) => SourceLineKind | null, endLine: number): PageBreakStep[] | null {
  const lastKind = endLine >= 1 && endLine <= lines.length ? kindOf(endLine) : null;
  if (lastKind === null) return null;
  const steps: PageBreakStep[] = [];
  const next = lines[endLine];
  const nextKind = next === undefined ? null : kindOf(endLine + 1);
  // The blank line after the block becomes the one before the page break; without one, the
  // block's last line gets a blank line below it first.
  let before: SourceLine;
  if (blank(next) && nextKind !== null) {
    before = { newLine: endLine + 1, kind: nextKind, text: next };
  } else {
    const last = lines[endLine - 1];
    steps.push({ action: "split", line: { newLine: endLine, kind: lastKind, text: last }, left: last, right: "" });
    before = { newLine: endLine + 1, kind: "addition", text: "" };
  }
  steps.push({ action: "split", line: before, left: before.text, right: PAGE_BREAK_LINE });
  // What follows the page break must be a blank line, or the end of the file.
  const following = blank(next) && nextKind !== null ? lines[endLine + 1] : next;
  if (following !== undefined && !blank(following)) {
    steps.push({ action: "split", line: { newLine: before.newLine + 1, kind: "addition", text: PAGE_BREAK_LINE }, left: PAGE_BREAK_LINE, right: "" });
  }
  return steps;
}

/** The line edit that takes out the one-line page break at line `line`; none when it cannot be made. */
export function removePageBreakSteps(lines: readonly string[], kindOf: (newLine: number) => SourceLineKind | null, line: number): PageBreakStep[] | null {
  const kind = line >= 1 && line <= lines.length ? kindOf(line) : null;
  if (kind === null) return null;
  const own: SourceLine = { newLine: line, kind, text: lines[line - 1] };
  if (line > 1 && kindOf(line - 1) !== null) return [{ action: "mergeWithPrevious", line: own, newContent: lines[line - 2] }];
  if (line < lines.length && kindOf(line + 1) !== null) return [{ action: "mergeWithNext", line: own, newContent: lines[line] }];
  return null;
}
