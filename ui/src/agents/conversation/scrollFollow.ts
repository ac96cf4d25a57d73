// Following the end of a growing conversation: a reader at the bottom (within 24 px) stays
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

export const TOUCH_SLACK_PX = 3;
export const SCROLLBAR_GRAB_PX = 20;
export const RESTORE_HOLD_MS = 2000;

const PAUSING_KEYS = new Set(["ArrowUp", "PageUp", "Home"]);
const DOWNWARD_KEYS = new Set(["ArrowDown", "PageDown", "End", " "]);

const distanceFromBottom = (box: ScrollBox): number => box.scrollHeight - box.clientHeight - box.scrollTop;

/**
 * Whether the view follows the bottom of the conversation. Gestures up pause it; reaching the
 * bottom again after a gesture down resumes it. A freshly restored conversation stays at the
 * bottom for two seconds while it lays out, unless the reader moves first.
 */
export class ScrollFollower {
  following = true;
  private downward = false;
  private gestured = false;

  constructor(private readonly restoredAt: number) {}

  private pause(): void {
    this.following = false;
    this.downward = false;
    this.gestured = true;
  }

  private down(): void {
    this.downward = true;
    this.gestured = true;
  }

  wheel(deltaY: number, box: ScrollBox): void {
    if (deltaY < 0 && box.scrollHeight - box.clientHeight > FOLLOW_SLACK_PX) this.pause();
    else if (deltaY > 0) this.down();
  }

  /** A touch moved by `deltaY` since it started: a finger moving down scrolls up. */
  touchMove(deltaY: number): void {
    if (deltaY > TOUCH_SLACK_PX) this.pause();
    else if (deltaY < -TOUCH_SLACK_PX) this.down();
  }

  key(key: string, shift: boolean): void {
    if (PAUSING_KEYS.has(key) || (key === " " && shift)) this.pause();
    else if (DOWNWARD_KEYS.has(key)) this.down();
  }

  /** A press `fromEdge` px from the scroller's right or bottom edge grabs the scroll bar. */
  pointerDown(fromEdge: number): void {
    if (fromEdge > SCROLLBAR_GRAB_PX) return;
    this.pause();
    // Dragging the bar back to the bottom resumes.
    this.downward = true;
  }

  scrolled(box: ScrollBox): void {
    if (!this.following && this.downward && atBottom(box)) this.following = true;
  }

  /** Sending a message, or a new request while at the bottom. */
  resume(): void {
    this.following = true;
  }

  /** Whether a change of the content keeps the view at the bottom. */
  keepsBottom(now: number): boolean {
    return this.following || (!this.gestured && now - this.restoredAt < RESTORE_HOLD_MS);
  }

  showsJump(box: ScrollBox): boolean {
    return !this.following && distanceFromBottom(box) > 2 * box.clientHeight;
  }
}
