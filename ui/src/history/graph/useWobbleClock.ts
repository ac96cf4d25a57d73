import { useEffect, useState } from "react";

const REDUCED_MOTION = "(prefers-reduced-motion: reduce)";
const WOBBLE_INTERVAL_MS = 35;

/** The time the wobble is drawn at, ticking while `on` unless the user asked for less motion. */
export function useWobbleClock(on: boolean): number | null {
  const [time, setTime] = useState<number | null>(null);
  useEffect(() => {
    if (!on || window.matchMedia?.(REDUCED_MOTION).matches) {
      setTime(null);
      return;
    }
    const timer = window.setInterval(() => setTime(performance.now()), WOBBLE_INTERVAL_MS);
    return () => window.clearInterval(timer);
  }, [on]);
  return time;
}
