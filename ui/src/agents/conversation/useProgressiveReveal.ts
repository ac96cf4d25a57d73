// The part of a newly written reply shown so far. It grows frame by frame (see revealedLength)
// while the reply animates, and stops while the reader selects text inside the reply.
import { useContext, useEffect, useRef, useState, type RefObject } from "react";
import { ConversationRenderingContext } from "./conversationRendering";
import { revealedLength, REVEAL_INTERVAL_MS } from "./progressiveReveal";
import { hasSelectionInside } from "./useScrollFollow";

const reducedMotion = (): boolean => typeof window.matchMedia === "function" && window.matchMedia("(prefers-reduced-motion: reduce)").matches;

function useSelectingInside(element: RefObject<HTMLElement | null>, watching: boolean): boolean {
  const [selecting, setSelecting] = useState(false);
  useEffect(() => {
    if (!watching) return;
    const check = () => setSelecting(element.current !== null && hasSelectionInside(element.current));
    document.addEventListener("selectionchange", check);
    return () => document.removeEventListener("selectionchange", check);
  }, [element, watching]);
  return watching && selecting;
}

/** How many characters of `text` are shown: all of it unless the reply animates. */
export function useProgressiveReveal(text: string, animates: boolean, element: RefObject<HTMLElement | null>): number {
  const { requestFrame, cancelFrame, now } = useContext(ConversationRenderingContext);
  const active = animates && !reducedMotion();
  const [shown, setShown] = useState(active ? 0 : text.length);
  const paused = useSelectingInside(element, active);
  const last = useRef<number | null>(null);

  useEffect(() => {
    if (!active || paused || shown >= text.length) return;
    let frame = 0;
    const tick = () => {
      const at = now();
      const elapsed = last.current === null ? REVEAL_INTERVAL_MS : at - last.current;
      if (elapsed < REVEAL_INTERVAL_MS) {
        frame = requestFrame(tick);
        return;
      }
      last.current = at;
      setShown(revealedLength(text, shown, elapsed));
    };
    frame = requestFrame(tick);
    return () => cancelFrame(frame);
  }, [active, paused, shown, text, requestFrame, cancelFrame, now]);

  return active ? Math.min(shown, text.length) : text.length;
}
