// The conversation's scroller follows the bottom while the reader is there (see ScrollFollower),
// keeps it in view when the conversation or one of its last 24 children changes size, never
// scrolls while the reader has a selection inside, and keeps the reading position when a card
// above it folds.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type RefObject, type SyntheticEvent } from "react";
import { ScrollFollower } from "./scrollFollow";

export const OBSERVED_CHILDREN = 24;

export function hasSelectionInside(element: HTMLElement): boolean {
  const selection = window.getSelection();
  return !!selection && !selection.isCollapsed && selection.rangeCount > 0 && element.contains(selection.getRangeAt(0).commonAncestorContainer);
}

export interface ScrollFollow {
  showsJump: boolean;
  jumpToBottom(): void;
  keepReadingPosition(element: HTMLElement | null, change: () => void): void;
  handlers: {
    onWheel(event: { deltaY: number }): void;
    onTouchStart(event: { touches: ArrayLike<{ clientY: number }> }): void;
    onTouchMove(event: { touches: ArrayLike<{ clientY: number }> }): void;
    onKeyDown(event: { key: string; shiftKey: boolean }): void;
    onPointerDown(event: { clientX: number }): void;
    onScroll(event: SyntheticEvent): void;
  };
}

export function useScrollFollow(scroller: RefObject<HTMLElement | null>, list: RefObject<HTMLElement | null>, contentKey: unknown, resumeKey: unknown): ScrollFollow {
  const [follower] = useState(() => new ScrollFollower(Date.now()));
  const [showsJump, setShowsJump] = useState(false);
  const touchStart = useRef<number | null>(null);

  const stick = useCallback(() => {
    const element = scroller.current;
    if (!element || !follower.keepsBottom(Date.now()) || hasSelectionInside(element)) return;
    const bottom = Math.max(0, element.scrollHeight - element.clientHeight);
    if (element.scrollTop !== bottom) element.scrollTop = bottom;
  }, [scroller, follower]);

  useLayoutEffect(stick, [stick, contentKey]);

  useEffect(() => {
    if (resumeKey === undefined || resumeKey === null) return;
    follower.resume();
    setShowsJump(false);
    stick();
  }, [resumeKey, follower, stick]);

  useEffect(() => {
    const element = scroller.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => stick());
    observer.observe(element);
    for (const child of [...(list.current?.children ?? [])].slice(-OBSERVED_CHILDREN)) observer.observe(child);
    return () => observer.disconnect();
  }, [scroller, list, stick, contentKey]);

  const update = () => {
    const element = scroller.current;
    if (element) setShowsJump(follower.showsJump(element));
  };

  const keepReadingPosition = useCallback(
    (folding: HTMLElement | null, change: () => void) => {
      const element = scroller.current;
      if (!element || !folding || follower.following) return change();
      const view = element.getBoundingClientRect();
      if (folding.getBoundingClientRect().bottom > view.top) return change();
      let anchor: Element | null = null;
      for (const offset of [16, 32, view.height / 2]) {
        const found = document.elementFromPoint(view.left + view.width / 2, view.top + offset);
        if (found && element.contains(found) && !folding.contains(found)) {
          anchor = found;
          break;
        }
      }
      const before = anchor?.getBoundingClientRect().top;
      change();
      if (anchor && before !== undefined) element.scrollTop += anchor.getBoundingClientRect().top - before;
    },
    [scroller, follower],
  );

  return {
    showsJump,
    jumpToBottom: () => {
      follower.resume();
      setShowsJump(false);
      stick();
    },
    keepReadingPosition,
    handlers: {
      onWheel: (event) => {
        const element = scroller.current;
        if (element) follower.wheel(event.deltaY, element);
      },
      onTouchStart: (event) => {
        touchStart.current = event.touches[0]?.clientY ?? null;
      },
      onTouchMove: (event) => {
        const y = event.touches[0]?.clientY;
        if (touchStart.current !== null && y !== undefined) follower.touchMove(y - touchStart.current);
      },
      onKeyDown: (event) => follower.key(event.key, event.shiftKey),
      onPointerDown: (event) => {
        const element = scroller.current;
        if (element) follower.pointerDown(element.getBoundingClientRect().right - event.clientX);
      },
      onScroll: () => {
        const element = scroller.current;
        if (element) follower.scrolled(element);
        update();
      },
    },
  };
}
