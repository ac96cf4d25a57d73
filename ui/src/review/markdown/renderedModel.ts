// The rendered review of one file patch: both versions as blocks, aligned into split rows with
// change marks, the unified list derived from them, and the new version alone.
import type { Token } from "marked";
import type { FilePatch } from "../../ipc/generated/commandResults";
import { alignBlocks, type SplitRow, type Tone } from "./alignment";
import { documentBlocks, type Block } from "./blocks";
import { changedLines, contentFromPatch, type ChangedLines } from "./changedLines";
import { markedBlockHtml } from "./marking";

export type MarkdownLayout = "split" | "unified" | "result";

/** A block as shown: its marked HTML (made when first read), the side its lines belong to, and its tone. */
export interface ShownBlock {
  key: string;
  block: Block;
  side: "old" | "new";
  tone: Tone | "combined";
  readonly html: string;
}

export interface ShownSplitRow {
  key: string;
  left: ShownBlock | null;
  right: ShownBlock | null;
}

export interface RenderedModel {
  split: ShownSplitRow[];
  unified: ShownBlock[];
  result: ShownBlock[];
  changed: ChangedLines;
}

// The HTML is made on first read, so only the blocks that are drawn are rendered and marked.
function shown(block: Block, side: "old" | "new", tone: Tone | "combined", html: () => string): ShownBlock {
  let made: string | undefined;
  const result = { key: `${side}:${block.id}`, block, side, tone } as ShownBlock;
  Object.defineProperty(result, "html", { enumerable: true, get: () => (made ??= html()) });
  return result;
}

function sideOf(row: SplitRow, which: "left" | "right", changed: ChangedLines): ShownBlock | null {
  const block = row[which];
  if (!block) return null;
  const tone = which === "left" ? row.leftTone : row.rightTone;
  const side = which === "left" ? "old" : "new";
  if (tone === "context") return shown(block, side, tone, () => block.sourceHtml);
  const facing = which === "left" ? row.right : row.left;
  return shown(block, side, tone, () => markedBlockHtml(block, facing, which === "left" ? changed.old : changed.new, { side: which === "left" ? "del" : "add" }));
}

export function unifiedBlocks(rows: readonly SplitRow[], split: readonly ShownSplitRow[], changed: ChangedLines): ShownBlock[] {
  const list: ShownBlock[] = [];
  rows.forEach((row, position) => {
    const { left, right } = split[position];
    const older = row.left;
    const newer = row.right;
    if (older && newer) {
      if (older.source === newer.source) list.push(shown(newer, "new", row.rightTone, () => newer.sourceHtml));
      else if (older.kind !== newer.kind) {
        if (left) list.push(left);
        if (right) list.push(right);
      } else list.push(shown(newer, "new", "combined", () => markedBlockHtml(newer, older, changed.new, { side: "add", combined: true })));
      return;
    }
    const only = left ?? right;
    if (only) list.push(only);
  });
  return list;
}

/** The texts of both versions: the patch's contents, else rebuilt from its lines. */
export function versionsOf(patch: FilePatch): { old: string; new: string } {
  const hasOld = patch.lines.some((line) => line.kind === "deletion" || line.kind === "context");
  return {
    old: patch.oldContent ?? (hasOld ? contentFromPatch(patch.lines, "old") : ""),
    new: patch.newContent ?? contentFromPatch(patch.lines, "new"),
  };
}

export function renderedModel(oldText: string, newText: string, patch: Pick<FilePatch, "lines">): RenderedModel {
  const changed = changedLines(patch.lines);
  // The versions are mostly the same text: what they share is lexed once.
  const lexed = new Map<string, Token[]>();
  const oldBlocks = documentBlocks(oldText, lexed);
  const newBlocks = documentBlocks(newText, lexed);
  const rows = alignBlocks(oldBlocks, newBlocks, changed);
  const split = rows.map((row, position) => ({ key: `${position}:${row.left?.id ?? ""}:${row.right?.id ?? ""}`, left: sideOf(row, "left", changed), right: sideOf(row, "right", changed) }));
  return {
    split,
    unified: unifiedBlocks(rows, split, changed),
    result: newBlocks.map((block) => shown(block, "new", "context", () => block.sourceHtml)),
    changed,
  };
}
