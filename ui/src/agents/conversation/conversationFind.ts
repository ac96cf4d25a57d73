// Find in a conversation: the occurrences of the typed text in the conversation's text, ignoring
// case, the step from one match to the next (wrapping), the counter's text, and where the active
// match is scrolled so that it stands in the upper third of the view.

export interface TextMatch {
  /** The index of the text (one text node of the conversation) that holds the match. */
  text: number;
  start: number;
  end: number;
}

const escaped = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

/** Non-overlapping occurrences of `query` in each text, in order, ignoring case. */
export function findInTexts(texts: readonly string[], query: string): TextMatch[] {
  if (query === "") return [];
  const pattern = new RegExp(escaped(query), "giu");
  const matches: TextMatch[] = [];
  texts.forEach((text, index) => {
    for (const found of text.matchAll(pattern)) {
      if (found[0] === "") continue;
      matches.push({ text: index, start: found.index, end: found.index + found[0].length });
    }
  });
  return matches;
}

/** The match after (1) or before (−1) the active one, wrapping; 0 without an active one. */
export function stepMatch(active: number, count: number, direction: -1 | 1): number {
  if (count === 0) return 0;
  if (active < 0 || active >= count) return direction === 1 ? 0 : count - 1;
  return (active + direction + count) % count;
}

/** The counter: the position and the count, "No results", or "Find" before anything is typed. */
export function findCounterText(query: string, active: number, count: number): string {
  if (query === "") return "Find";
  if (count === 0) return "No results";
  return `${Math.min(Math.max(active, 0), count - 1) + 1}/${count}`;
}

export const FIND_BOTTOM_INSET = 16;
export const findTopInset = (viewHeight: number) => Math.min(56, viewHeight * 0.2);

/**
 * The scroll position that shows a match at `top` (from the top of the scrolled content) with the
 * given height; null when it already stands between the insets.
 */
export function findScrollTop(top: number, height: number, viewHeight: number, scrollTop: number): number | null {
  const inset = findTopInset(viewHeight);
  const shownTop = top - scrollTop;
  if (shownTop >= inset && shownTop + height <= viewHeight - FIND_BOTTOM_INSET) return null;
  return Math.max(0, top - Math.max(inset, (viewHeight - height) / 3));
}
