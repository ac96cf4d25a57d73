// What cards ask of the conversation's scroller: folding a card above the reading position must
// not move what the reader looks at.
import { createContext } from "react";

export interface ConversationScroll {
  /** Runs `change` (which folds `element`) keeping the element the reader looks at in place. */
  keepReadingPosition(element: HTMLElement | null, change: () => void): void;
}

export const ConversationScrollContext = createContext<ConversationScroll>({ keepReadingPosition: (_element, change) => change() });
