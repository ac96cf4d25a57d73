// How replies are rendered and when: the Markdown renderer and the animation-frame clock, a
// seam so tests can count renders and run frames themselves.
import { createContext } from "react";
import { renderReply, type ReplySegment } from "./replyMarkdown";

export interface ConversationRendering {
  renderReply(markdown: string, options?: { caret?: boolean }): ReplySegment[];
  requestFrame(run: () => void): number;
  cancelFrame(handle: number): void;
  /** Milliseconds of a steady clock. */
  now(): number;
}

export const browserRendering: ConversationRendering = {
  renderReply,
  requestFrame: (run) => window.requestAnimationFrame(run),
  cancelFrame: (handle) => window.cancelAnimationFrame(handle),
  now: () => performance.now(),
};

export const ConversationRenderingContext = createContext<ConversationRendering>(browserRendering);
