import type { MouseEvent } from "react";

/** The caret position in a line's text under the pointer, over a cell that may show a prefix before the text. */
export function caretFromPointer(event: MouseEvent, text: string): number {
  const position = document.caretPositionFromPoint?.(event.clientX, event.clientY);
  const range = position ? null : document.caretRangeFromPoint?.(event.clientX, event.clientY);
  const node = position?.offsetNode ?? range?.startContainer;
  const offset = position?.offset ?? range?.startOffset ?? text.length;
  const cell = event.currentTarget as HTMLElement;
  if (!node || !cell.contains(node)) return text.length;
  // Count the text before the caret inside the cell, then drop the prefix the cell shows.
  let before = 0;
  const walker = document.createTreeWalker(cell, NodeFilter.SHOW_TEXT);
  for (let current = walker.nextNode(); current; current = walker.nextNode()) {
    if (current === node) {
      before += offset;
      break;
    }
    before += current.textContent?.length ?? 0;
  }
  const shownPrefix = (cell.textContent?.length ?? 0) - text.length;
  return Math.max(0, Math.min(text.length, before - shownPrefix));
}
