// A Codex tab without messages: where to start, what remains of the rate limits, and the earlier
// conversations to resume.
import type { ReactNode } from "react";
import type { RateLimits } from "../claude/rateLimits";
import { RATE_LIMIT_CLOCK_MS } from "../claude/RateLimitMeters";
import { useNow } from "../claude/useNow";
import { RATE_LIMITS_HEADING, remainingLimitsText } from "./codexRateLimits";

export const START_TITLE = "Start a conversation with Codex";
export const START_NOTE = "Type a message below to start a new session.";

export function CodexStartSurface({ originName, rateLimits, earlierConversations }: { originName: string; rateLimits: RateLimits | null; earlierConversations: ReactNode }) {
  const now = useNow(RATE_LIMIT_CLOCK_MS, true, true);
  return (
    <section className="agent-start-surface" aria-label={START_TITLE}>
      <h2 className="agent-start-title">{START_TITLE}</h2>
      <div className="agent-start-origin">
        <span className="agent-start-origin-label">Conversation origin:</span> <span className="agent-start-origin-name">{originName}</span>
      </div>
      <p className="agent-start-note">{START_NOTE}</p>
      <p className="codex-start-limits">
        <span className="codex-start-limits-label">{RATE_LIMITS_HEADING}</span> {remainingLimitsText(rateLimits, now)}
      </p>
      <div className="agent-start-earlier">{earlierConversations}</div>
    </section>
  );
}
