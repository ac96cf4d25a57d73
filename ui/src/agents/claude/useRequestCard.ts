// What a pending request card does besides drawing itself: it takes Ctrl/Cmd digits while it is
// on screen, and tells its runtime whether it is within the conversation's visible area.
import { useEffect, type RefObject } from "react";
import { CARD_PRIORITY, promptShortcuts } from "./promptShortcuts";

export function useRequestCard(ref: RefObject<HTMLElement | null>, pending: boolean, focusComposer: () => void, onVisible: (visible: boolean) => void): void {
  useEffect(() => {
    if (!pending) return;
    return promptShortcuts.register({ root: () => ref.current, priority: CARD_PRIORITY, focusComposer });
  }, [ref, pending, focusComposer]);
  useCardVisibility(ref, pending, onVisible);
}

/** Tells whether a pending card is within the conversation's visible area (and that it is not, once it goes). */
export function useCardVisibility(ref: RefObject<HTMLElement | null>, pending: boolean, onVisible: (visible: boolean) => void): void {
  useEffect(() => {
    const element = ref.current;
    if (!pending || !element || typeof IntersectionObserver === "undefined") return;
    const root = element.closest<HTMLElement>("[role='log']");
    const observer = new IntersectionObserver((entries) => onVisible(entries.some((entry) => entry.isIntersecting)), { root });
    observer.observe(element);
    return () => {
      observer.disconnect();
      onVisible(false);
    };
  }, [ref, pending, onVisible]);
}
