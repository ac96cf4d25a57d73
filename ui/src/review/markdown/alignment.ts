// The two versions' blocks side by side: equal blocks face each other, a changed block faces the
// other side's block when they read alike, and what is left stands alone.
import type { Block } from "./blocks";
import type { ChangedLines } from "./changedLines";
import { alike, wordsOf } from "./words";

export type Tone = "context" | "deletion" | "addition";

export interface SplitRow {
  left: Block | null;
  right: Block | null;
  leftTone: Tone;
  rightTone: Tone;
}

const linesOf = (block: Block) => Array.from({ length: block.endLine - block.startLine + 1 }, (_, offset) => block.startLine + offset);
export const isChanged = (block: Block, changed: ReadonlySet<number>) => linesOf(block).some((line) => changed.has(line));
const isWhollyChanged = (block: Block, changed: ReadonlySet<number>) => linesOf(block).every((line) => changed.has(line) || block.source.split("\n")[line - block.startLine].trim() === "");

/** The words of a block's source, for likeness only: marks come from the rendered text. */
const sourceWords = (block: Block) => wordsOf(block.source);

export function alignBlocks(oldBlocks: readonly Block[], newBlocks: readonly Block[], changed: ChangedLines): SplitRow[] {
  const rows: SplitRow[] = [];
  const laterNewSources = new Map<string, number>();
  for (const block of newBlocks) laterNewSources.set(block.source, (laterNewSources.get(block.source) ?? 0) + 1);
  let i = 0;
  let j = 0;
  const takeNew = () => {
    const block = newBlocks[j];
    laterNewSources.set(block.source, (laterNewSources.get(block.source) ?? 1) - 1);
    j += 1;
    return block;
  };
  while (i < oldBlocks.length || j < newBlocks.length) {
    const left = oldBlocks[i] as Block | undefined;
    const right = newBlocks[j] as Block | undefined;
    if (!right) {
      rows.push({ left: left as Block, right: null, leftTone: isChanged(left as Block, changed.old) ? "deletion" : "context", rightTone: "context" });
      i += 1;
      continue;
    }
    if (!left) {
      rows.push({ left: null, right: takeNew(), leftTone: "context", rightTone: isChanged(right, changed.new) ? "addition" : "context" });
      continue;
    }
    const leftChanged = isChanged(left, changed.old);
    const rightChanged = isChanged(right, changed.new);
    if (left.source === right.source) {
      takeNew();
      i += 1;
      rows.push({ left, right, leftTone: leftChanged ? "deletion" : "context", rightTone: rightChanged ? "addition" : "context" });
      continue;
    }
    const reappears = (laterNewSources.get(left.source) ?? 0) > 0;
    const sharesContext = linesOf(right).some((line) => {
      const old = changed.contextOldOf.get(line);
      return old !== undefined && old >= left.startLine && old <= left.endLine;
    });
    if (!leftChanged && reappears && rightChanged && !sharesContext) {
      rows.push({ left: null, right: takeNew(), leftTone: "context", rightTone: "addition" });
      continue;
    }
    const deleted = isWhollyChanged(left, changed.old);
    const added = isWhollyChanged(right, changed.new);
    const similar = left.kind === right.kind && alike(sourceWords(left), sourceWords(right));
    if ((deleted && added) || ((leftChanged || rightChanged) && similar) || (!leftChanged && !rightChanged)) {
      takeNew();
      i += 1;
      rows.push({ left, right, leftTone: leftChanged ? "deletion" : "context", rightTone: rightChanged ? "addition" : "context" });
      continue;
    }
    if (deleted) {
      rows.push({ left, right: null, leftTone: "deletion", rightTone: "context" });
      i += 1;
      continue;
    }
    rows.push({ left: null, right: takeNew(), leftTone: "context", rightTone: rightChanged ? "addition" : "context" });
  }
  return rows;
}
