// Following the end of a growing transcript: a reader at the bottom (within 24 px) stays
// there as items arrive; a reader who scrolled up keeps their place.
export const FOLLOW_SLACK_PX = 24;

export interface ScrollBox {
  scrollTop: number;
  scrollHeight: number;
  clientHeight: number;
}

export function atBottom(box: ScrollBox, slack = FOLLOW_SLACK_PX): boolean {
  return box.scrollHeight - box.clientHeight - box.scrollTop <= slack;
}

/** Where to scroll after the content changed: the new bottom while following, else nowhere. */
export function scrollTargetAfterChange(box: ScrollBox, following: boolean): number | null {
  if (!following) return null;
  const bottom = Math.max(0, box.scrollHeight - box.clientHeight);
  return bottom === box.scrollTop ? null : bottom;
}
