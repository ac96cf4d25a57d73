// What the badge area and the date column need, measured with the interface's own faces so
// the columns fit their text (commitGraph.css draws the same parts with the same sizes).
import type { CommitReference } from "../types";
import type { HistoryRow } from "./historyRow";
import { divergenceLabel } from "./rowText";
import { NO_WORKTREE_MARKS, worktreesOfReference, type WorktreeMarks } from "./worktreeMarks";

export type MeasureText = (text: string, size: number, weight?: number) => number;

/** Horizontal chrome of one badge: border and padding on both sides. */
const BADGE_CHROME = 2 + 12;
const BADGE_GAP = 3;
const MARK_WIDTH = 11;
/** The badge cell's own padding (left 8, right 4) and the gap before a "+n" badge. */
const CELL_CHROME = 12;
const MORE_GAP = 4;
/** The date cell's padding on both sides, and a little room for rounding. */
const DATE_CHROME = 22;

/** Width of one branch badge: its name and the marks it carries. */
export function badgeWidth(
  reference: CommitReference,
  pinned: readonly string[],
  measure: MeasureText,
  fontSize: number,
  worktrees: WorktreeMarks = NO_WORKTREE_MARKS,
): number {
  let width = BADGE_CHROME + measure(reference.name, fontSize);
  const pin = reference.kind === "branch" ? pinned.indexOf(reference.name) : -1;
  if (pin >= 0) width += BADGE_GAP + MARK_WIDTH + (pinned.length > 1 ? measure(String(pin + 1), 9) : 0);
  if (reference.kind === "branch" && reference.local) width += BADGE_GAP + measure("L", 9, 700);
  if (reference.kind === "remote" || reference.remoteNames.length > 0) width += BADGE_GAP + MARK_WIDTH;
  if (worktreesOfReference(worktrees, reference.kind, reference.name, reference.local).length > 0) width += BADGE_GAP + MARK_WIDTH;
  const divergence = divergenceLabel(reference);
  if (divergence) width += BADGE_GAP + measure(divergence, fontSize - 1);
  return width;
}

/**
 * The widest badge group of the rows: the first branch badge (as the row orders them) and the
 * "+n" badge when more branches point at the commit, with the cell's padding.
 */
export function widestBadgeGroup(
  rows: readonly HistoryRow[],
  order: (refs: readonly CommitReference[]) => CommitReference[],
  pinned: readonly string[],
  measure: MeasureText,
  fontSize: number,
  worktrees: WorktreeMarks = NO_WORKTREE_MARKS,
): number {
  let widest = 0;
  for (const row of rows) {
    if (row.refs.length === 0) continue;
    const branches = order(row.refs);
    if (branches.length === 0) continue;
    let width = badgeWidth(branches[0], pinned, measure, fontSize, worktrees);
    if (branches.length > 1) width += MORE_GAP + BADGE_CHROME + measure(`+${branches.length - 1}`, fontSize);
    widest = Math.max(widest, width);
  }
  return widest === 0 ? 0 : Math.ceil(widest + CELL_CHROME);
}

/** The date column fits its widest text: every digit drawn as the widest one. */
export function dateColumnNeed(sample: string, measure: MeasureText, fontSize: number): number {
  return Math.ceil(measure(sample.replace(/[0-9]/g, "0"), fontSize) + DATE_CHROME);
}

/** A measure on a 2D context, cached per text and font. */
export function canvasMeasure(context: CanvasRenderingContext2D | null, family: string): MeasureText {
  const cache = new Map<string, number>();
  return (text, size, weight = 400) => {
    const key = `${weight} ${size} ${text}`;
    const known = cache.get(key);
    if (known !== undefined) return known;
    let width = text.length * size * 0.6;
    if (context) {
      context.font = `${weight} ${size}px ${family}`;
      width = context.measureText(text).width;
    }
    cache.set(key, width);
    return width;
  };
}
