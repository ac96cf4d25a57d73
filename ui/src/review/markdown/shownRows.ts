// The rows of a rendered review as lists of blocks: which row holds a block, and the block a key
// stands for.
import type { ShownBlock, ShownSplitRow } from "./renderedModel";

export type ShownRow = ShownSplitRow | ShownBlock;

/** The block of a row that a shown key stands for. */
export function blockOfKey(row: ShownRow, key: string): ShownBlock["block"] | null {
  if ("block" in row) return row.key === key ? row.block : null;
  return [row.left, row.right].find((side) => side?.key === key)?.block ?? null;
}

/** Where each block's row lies in the list. */
export function rowsByKey(list: readonly ShownRow[]): Map<string, number> {
  const rows = new Map<string, number>();
  list.forEach((row, position) => {
    if ("block" in row) rows.set(row.key, position);
    else for (const side of [row.left, row.right]) if (side) rows.set(side.key, position);
  });
  return rows;
}
