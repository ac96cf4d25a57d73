// Whether an activity card is open. Cards start open (compactions folded); one that folds itself
// does so 5 s after it completed, unless the user opened it by hand, the pointer is over it, it
// holds the focus or one of its hunk actions runs; it tries again once that ends.
import { useCallback, useContext, useEffect, useRef, useState, type RefObject } from "react";
import { flushSync } from "react-dom";
import { ConversationScrollContext } from "./conversationScroll";

export const AUTO_COLLAPSE_MS = 5000;

export interface CardFolding {
  open: boolean;
  toggle(): void;
  /** Call on pointer enter/leave, focus changes and hunk actions: holds and re-arms the fold. */
  hold(holding: boolean): void;
}

export function useCardFolding(card: RefObject<HTMLElement | null>, startsOpen: boolean, foldsWhenDone: boolean, done: boolean): CardFolding {
  const { keepReadingPosition } = useContext(ConversationScrollContext);
  const [open, setOpen] = useState(startsOpen);
  const [holds, setHolds] = useState(0);
  const openedByHand = useRef(false);

  useEffect(() => {
    if (!foldsWhenDone || !done || !open || openedByHand.current || holds > 0) return;
    const timer = window.setTimeout(() => {
      const element = card.current;
      if (element?.matches(":hover") || (element && element.contains(document.activeElement))) return;
      keepReadingPosition(element, () => flushSync(() => setOpen(false)));
    }, AUTO_COLLAPSE_MS);
    return () => window.clearTimeout(timer);
  }, [foldsWhenDone, done, open, holds, card, keepReadingPosition]);

  const toggle = useCallback(() => {
    setOpen((current) => {
      if (!current) openedByHand.current = true;
      return !current;
    });
  }, []);

  const hold = useCallback((holding: boolean) => setHolds((count) => Math.max(0, count + (holding ? 1 : -1))), []);

  return { open, toggle, hold };
}
