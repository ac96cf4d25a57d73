// The time, read again every `intervalMs` while `ticking`, and when the window gets the focus
// or becomes visible when asked to.
import { useEffect, useState } from "react";

export function useNow(intervalMs: number, ticking = true, onFocus = false): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!ticking) return;
    const tick = () => setNow(Date.now());
    tick();
    const timer = window.setInterval(tick, intervalMs);
    if (onFocus) {
      window.addEventListener("focus", tick);
      document.addEventListener("visibilitychange", tick);
    }
    return () => {
      window.clearInterval(timer);
      window.removeEventListener("focus", tick);
      document.removeEventListener("visibilitychange", tick);
    };
  }, [intervalMs, ticking, onFocus]);
  return now;
}
