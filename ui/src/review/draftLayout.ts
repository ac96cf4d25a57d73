// The draft review's three shares (unstaged section, staged section, composer) in percent:
// each kept at its minimum, the three scaled to fill the pane.
import { readDraftReviewLayout, writeDraftReviewLayout, type DraftReviewLayout } from "../preferences/preferences";

export type { DraftReviewLayout };

export const MIN_SECTION_SHARE = 14;
export const MIN_COMPOSER_SHARE = 20;
export const KEYBOARD_RESIZE_PX = 24;

export function clampLayout(layout: DraftReviewLayout): DraftReviewLayout {
  const raised = {
    unstaged: Math.max(MIN_SECTION_SHARE, layout.unstaged),
    staged: Math.max(MIN_SECTION_SHARE, layout.staged),
    commit: Math.max(MIN_COMPOSER_SHARE, layout.commit),
  };
  const sum = raised.unstaged + raised.staged + raised.commit;
  const scale = 100 / sum;
  return { unstaged: raised.unstaged * scale, staged: raised.staged * scale, commit: raised.commit * scale };
}

export const readLayout = (): DraftReviewLayout => clampLayout(readDraftReviewLayout());

export function storeLayout(layout: DraftReviewLayout): DraftReviewLayout {
  const next = clampLayout(layout);
  writeDraftReviewLayout(next);
  return next;
}

/**
 * The boundary between the sections moved by `deltaPx` over a pane `heightPx` high: the
 * unstaged share follows the pointer within its limits and the staged share takes the rest.
 */
export function movedBoundary(start: DraftReviewLayout, deltaPx: number, heightPx: number): DraftReviewLayout {
  if (heightPx <= 0) return start;
  const room = 100 - start.commit;
  const wanted = start.unstaged + (deltaPx / heightPx) * 100;
  const unstaged = Math.min(Math.max(wanted, MIN_SECTION_SHARE), room - MIN_SECTION_SHARE);
  return { unstaged, staged: room - unstaged, commit: start.commit };
}
