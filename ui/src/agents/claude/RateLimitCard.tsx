// The error card of a rate limit: which limits were hit, and per window what remains and when
// it resets.
import { rateLimitCardText, type RateLimits } from "./rateLimits";
import { useNow } from "./useNow";
import { RATE_LIMIT_CLOCK_MS } from "./RateLimitMeters";

export function RateLimitCard({ limits }: { limits: RateLimits | null }) {
  const now = useNow(RATE_LIMIT_CLOCK_MS, true, true);
  const [first, ...lines] = rateLimitCardText(limits, now).split("\n");
  return (
    <section className="claude-rate-limit-card" role="alert">
      <p>{first}</p>
      {lines.length > 0 && (
        <ul>
          {lines.map((line) => (
            <li key={line}>{line}</li>
          ))}
        </ul>
      )}
    </section>
  );
}
