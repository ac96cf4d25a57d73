// The other side's version of a changed diagram in the split layout: what the enlarged diagram
// can be compared with. A diagram whose source is the same on both sides has nothing to compare.
import type { ShownSplitRow } from "./renderedModel";

export interface DiagramCounterpart {
  /** The other version's diagram text. */
  source: string;
  /** "Before" for the old side's, "After" for the new side's. */
  label: "Before" | "After";
}

/** What the other side's version is called, seen from `side`. */
export const counterpartLabel = (side: "old" | "new"): DiagramCounterpart["label"] => (side === "old" ? "After" : "Before");

export function diagramCounterpart(row: ShownSplitRow, side: "old" | "new"): DiagramCounterpart | null {
  const own = side === "old" ? row.left : row.right;
  const other = side === "old" ? row.right : row.left;
  const ownSource = own?.block.mermaidSource ?? null;
  const otherSource = other?.block.mermaidSource ?? null;
  if (ownSource === null || otherSource === null || ownSource === otherSource) return null;
  return { source: otherSource, label: counterpartLabel(side) };
}
