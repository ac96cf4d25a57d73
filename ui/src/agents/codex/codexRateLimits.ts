// Codex's usage limits as its tab reads them: the "Rate limits remaining" line of the start
// surface, and whether a report says a limit is used up (the turn cannot go on until its reset).
import { localResetTime, remainingPercent, resetText, shownWindows, windowExhausted, type RateLimits, type ResetTimeFormat } from "../claude/rateLimits";

export const RATE_LIMITS_HEADING = "Rate limits remaining";
export const RATE_LIMITS_UNAVAILABLE = "Unavailable";
export const RATE_LIMIT_REACHED = "Codex rate limit reached.";

/** Per window its label, what remains and when it resets, joined by " · "; "Unavailable" without a report. */
export function remainingLimitsText(limits: RateLimits | null, nowMs: number, format: ResetTimeFormat = localResetTime): string {
  const windows = shownWindows(limits);
  if (windows.length === 0) return RATE_LIMITS_UNAVAILABLE;
  return windows
    .map((window) => {
      const remaining = remainingPercent(window.usedPercent);
      const share = remaining === null ? "—" : `${Math.round(remaining)}%`;
      const reset = window.resetsAt === null ? "unknown reset" : resetText(window.resetsAt, nowMs, format);
      return `${window.label}: ${share} · resets at ${reset}`;
    })
    .join(" · ");
}

export const anyExhausted = (limits: RateLimits | null, nowMs: number): boolean => shownWindows(limits).some((window) => windowExhausted(window, nowMs));

/** A report with usage and no exhausted window: a rate-limit error is over. */
export const usageWithoutExhaustion = (limits: RateLimits | null, nowMs: number): boolean =>
  shownWindows(limits).some((window) => window.usedPercent !== null) && !anyExhausted(limits, nowMs);
