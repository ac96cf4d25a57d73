// One small meter per usage window, named by its window: what remains, coloured by how much, with
// the label and the reset in its tooltip. The clock behind the reset texts ticks every minute and on focus.
import { remainingCritical, remainingPercent, remainingTone, shownWindows, windowTooltip, type RateLimits } from "./rateLimits";
import { useNow } from "./useNow";

export const RATE_LIMIT_CLOCK_MS = 60_000;

export function RateLimitMeters({ limits }: { limits: RateLimits | null }) {
  const windows = shownWindows(limits);
  const now = useNow(RATE_LIMIT_CLOCK_MS, windows.length > 0, true);
  if (windows.length === 0) return null;
  return (
    <div className="claude-rate-limits">
      {windows.map((window) => {
        const remaining = remainingPercent(window.usedPercent);
        const tone = remaining === null ? "unknown" : remainingTone(remaining);
        const critical = remaining !== null && remainingCritical(remaining);
        return (
          <span key={window.label} className={`claude-rate-limit tone-${tone}${critical ? " is-critical" : ""}`} title={windowTooltip(window, now)}>
            <span className="claude-rate-limit-label">{window.label}</span>
            <meter min={0} max={100} value={remaining ?? 0} aria-label={`${window.label} limit`} />
            {remaining === null ? "—" : `${Math.round(remaining)}%`}
          </span>
        );
      })}
    </div>
  );
}
