// The row order the keyboard and range selection walk: the draft row, stash rows and commits.
import { DRAFT_ROW_ID, STASH_ROW_PREFIX } from "../graph/graphConstants";

export { DRAFT_ROW_ID, STASH_ROW_PREFIX };

export const isSyntheticRow = (id: string): boolean => id === DRAFT_ROW_ID || id.startsWith(STASH_ROW_PREFIX);

export interface RowFocus {
  draftSelected: boolean;
  /** Commit id of the selected stash. */
  selectedStash: string | null;
  selectedCommitId: string | null;
}

export function currentRowIndex(rows: readonly string[], focus: RowFocus): number {
  const id = focus.draftSelected
    ? DRAFT_ROW_ID
    : focus.selectedStash !== null
      ? STASH_ROW_PREFIX + focus.selectedStash
      : focus.selectedCommitId;
  const index = id === null ? -1 : rows.indexOf(id);
  return index < 0 ? 0 : index;
}

/** The commit ids between anchor and target inclusive in row order; just the target when either is missing. */
export function rangeBetween(rows: readonly string[], anchor: string | null, target: string): string[] {
  const from = anchor === null ? -1 : rows.indexOf(anchor);
  const to = rows.indexOf(target);
  if (from < 0 || to < 0) return [target];
  const [low, high] = from <= to ? [from, to] : [to, from];
  return rows.slice(low, high + 1).filter((id) => !isSyntheticRow(id));
}

export type KeyMove = "down" | "up" | "first" | "last";

export function moveRow(rows: readonly string[], current: number, move: KeyMove): number {
  if (rows.length === 0) return -1;
  switch (move) {
    case "down":
      return Math.min(current + 1, rows.length - 1);
    case "up":
      return Math.max(current - 1, 0);
    case "first":
      return 0;
    case "last":
      return rows.length - 1;
  }
}

export function keyMoveOf(key: string): KeyMove | null {
  switch (key) {
    case "ArrowDown":
    case "j":
      return "down";
    case "ArrowUp":
    case "k":
      return "up";
    case "Home":
      return "first";
    case "End":
      return "last";
    default:
      return null;
  }
}

export type ComparisonCheck = { ok: true; base: string; target: string } | { ok: false; message: string };

export function checkComparison(focused: string | null, target: string): ComparisonCheck {
  if (focused === null) return { ok: false, message: "Select a commit first, then right-click another commit to compare." };
  if (focused === target) return { ok: false, message: "Select two different commits to compare." };
  return { ok: true, base: focused, target };
}
