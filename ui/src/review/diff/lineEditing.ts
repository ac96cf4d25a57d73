// Rules of editing lines in place: which lines can be edited, how two lines join, where a
// dragged line lands and how fast the diff scrolls near its edges.
import type { PatchLine } from "../../ipc/generated/commandResults";

export const MOVE_AUTO_SCROLL_EDGE_PX = 56;
export const MOVE_AUTO_SCROLL_MAX_PX = 18;

export interface EditableLine {
  /** Position in the patch's lines. */
  index: number;
  kind: "context" | "addition";
  text: string;
  newLine: number;
}

/** Context and addition lines with a new line number, in the order shown. */
export function editableLines(lines: readonly PatchLine[], shown: readonly number[]): EditableLine[] {
  return shown.flatMap((index) => {
    const line = lines[index];
    if ((line.kind !== "context" && line.kind !== "addition") || line.newLine === null) return [];
    return [{ index, kind: line.kind, text: line.content.slice(1), newLine: line.newLine }];
  });
}

/** Two lines' texts joined: directly when either is empty or white space meets, else with a space. */
export function joinTexts(first: string, second: string): { text: string; caret: number } {
  const direct = first === "" || second === "" || /\s$/u.test(first) || /^\s/u.test(second);
  const text = direct ? first + second : `${first} ${second}`;
  return { text, caret: direct ? first.length : first.length + 1 };
}

/** The text saved from the one-row editor: no line breaks, no trailing white space. */
export const savedText = (text: string): string => text.replace(/[\r\n]/g, "").replace(/\s+$/u, "");

/** "before" in the target row's upper half, "after" otherwise. */
export const dropPlacement = (pointerY: number, rowTop: number, rowHeight: number): "before" | "after" => (pointerY - rowTop < rowHeight / 2 ? "before" : "after");

/** Pixels to scroll per frame for a pointer `distance` px inside an edge; 0 outside the edge zone. */
export function autoScrollStep(distance: number): number {
  if (distance >= MOVE_AUTO_SCROLL_EDGE_PX) return 0;
  return Math.max(2, Math.round((1 - Math.max(0, distance) / MOVE_AUTO_SCROLL_EDGE_PX) * MOVE_AUTO_SCROLL_MAX_PX));
}

/** The file's lines after moving line `from` next to line `to` (1-based), as the backend does. */
export function movedLines<T>(items: readonly T[], from: number, to: number, placement: "before" | "after"): T[] {
  if (from === to) return [...items];
  const rest = items.filter((_, index) => index !== from - 1);
  const target = (from > to ? to - 1 : to - 2) + (placement === "after" ? 1 : 0);
  rest.splice(Math.min(target, rest.length), 0, items[from - 1]);
  return rest;
}
