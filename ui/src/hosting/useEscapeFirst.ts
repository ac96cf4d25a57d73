// Escape for a hosting view that lies over others: taken in the capture phase, so the view
// closes before those under it see the key; not from a terminal, a dialog or a menu.
import { useEffect } from "react";

export function useEscapeFirst(close: () => void, enabled: boolean): void {
  useEffect(() => {
    if (!enabled) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented) return;
      const target = event.target as HTMLElement | null;
      if (target?.closest(".xterm, [role='dialog'], [role='menu']")) return;
      event.preventDefault();
      close();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [close, enabled]);
}
