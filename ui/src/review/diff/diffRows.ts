// The rows the diff view draws from the shown lines: one per line in the unified view, pairs of
// old and new lines in the split view; and which lines are halves of one modified line.
import type { PatchLine } from "../../ipc/generated/commandResults";
import { isChange } from "../patchPresentation";

export type DiffRow =
  | { kind: "line"; index: number }
  | { kind: "pair"; left: number | null; right: number | null }
  | { kind: "wide"; index: number };

/** Runs of changes among the shown indexes: [deletions, additions] in order. */
function changeBlocks(lines: readonly PatchLine[], shown: readonly number[]): { deletions: number[]; additions: number[] }[] {
  const blocks: { deletions: number[]; additions: number[] }[] = [];
  let current: { deletions: number[]; additions: number[] } | null = null;
  for (const index of shown) {
    const line = lines[index];
    if (!isChange(line)) {
      current = null;
      continue;
    }
    if (current === null) {
      current = { deletions: [], additions: [] };
      blocks.push(current);
    }
    (line.kind === "deletion" ? current.deletions : current.additions).push(index);
  }
  return blocks;
}

export function unifiedRows(lines: readonly PatchLine[], shown: readonly number[]): DiffRow[] {
  return shown.map((index) => (lines[index].kind === "context" || isChange(lines[index]) ? { kind: "line", index } : { kind: "wide", index }));
}

export function splitRows(lines: readonly PatchLine[], shown: readonly number[]): DiffRow[] {
  const rows: DiffRow[] = [];
  let position = 0;
  while (position < shown.length) {
    const index = shown[position];
    const line = lines[index];
    if (line.kind === "context") {
      rows.push({ kind: "pair", left: index, right: index });
      position += 1;
    } else if (isChange(line)) {
      const deletions: number[] = [];
      const additions: number[] = [];
      while (position < shown.length && isChange(lines[shown[position]])) {
        (lines[shown[position]].kind === "deletion" ? deletions : additions).push(shown[position]);
        position += 1;
      }
      for (let pair = 0; pair < Math.max(deletions.length, additions.length); pair += 1) {
        rows.push({ kind: "pair", left: deletions[pair] ?? null, right: additions[pair] ?? null });
      }
    } else {
      rows.push({ kind: "wide", index });
      position += 1;
    }
  }
  return rows;
}

/** The i-th deletion and the i-th addition of every change block: the halves of modified lines. */
export function modifiedPairs(lines: readonly PatchLine[], shown: readonly number[]): [number, number][] {
  const pairs: [number, number][] = [];
  for (const block of changeBlocks(lines, shown)) {
    for (let pair = 0; pair < Math.min(block.deletions.length, block.additions.length); pair += 1) pairs.push([block.deletions[pair], block.additions[pair]]);
  }
  return pairs;
}

/** The positions (in `lines`) of the hunk headers, in order. */
export const hunkHeaders = (lines: readonly PatchLine[]): number[] => lines.flatMap((line, index) => (line.kind === "hunk" ? [index] : []));

/** The position of the hunk a line belongs to (-1 before the first header). */
export function hunkOf(lines: readonly PatchLine[], index: number): number {
  let hunk = -1;
  for (let position = 0; position <= index && position < lines.length; position += 1) if (lines[position].kind === "hunk") hunk += 1;
  return hunk;
}
