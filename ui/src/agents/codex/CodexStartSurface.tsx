// A Codex tab without messages: the start surface with what remains of the rate limits.
import type { ReactNode } from "react";
import type { RateLimits } from "../claude/rateLimits";
import { RATE_LIMIT_CLOCK_MS } from "../claude/RateLimitMeters";
import { useNow } from "../claude/useNow";
import { AgentStartSurface } from "../transcript/AgentStartSurface";
import { RATE_LIMITS_HEADING, remainingLimitsText } from "./codexRateLimits";

export function CodexStartSurface({ originName, rateLimits, earlierConversations }: { originName: string; rateLimits: RateLimits | null; earlierConversations: ReactNode }) {
  const now = useNow(RATE_LIMIT_CLOCK_MS, true, true);
  return (
    <AgentStartSurface agent="codex" originName={originName} earlierConversations={earlierConversations} live>
      <p className="codex-start-limits">
        <span className="codex-start-limits-label">{RATE_LIMITS_HEADING}</span> {remainingLimitsText(rateLimits, now)}
      </p>
    </AgentStartSurface>
  );
}
