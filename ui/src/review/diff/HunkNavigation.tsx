// Stepping through a patch's hunks: the count the diff view reports, the hunk last gone to,
// and the toolbar's previous and next buttons with the position between them.
import { useCallback, useEffect, useState } from "react";

export interface HunkNavigation {
  hunkRequest: { hunk: number; serial: number } | null;
  onHunkCount(count: number): void;
  goHunk(step: number): void;
  count: number;
  active: number;
}

/** Starts again from no hunk whenever `resetKey` changes (another file or view). */
export function useHunkNavigation(resetKey: string): HunkNavigation {
  const [count, setCount] = useState(0);
  const [active, setActive] = useState(-1);
  const [hunkRequest, setHunkRequest] = useState<{ hunk: number; serial: number } | null>(null);
  useEffect(() => setActive(-1), [resetKey]);
  const onHunkCount = useCallback((next: number) => setCount(next), []);
  const goHunk = (step: number) => {
    if (count === 0) return;
    const next = active < 0 ? (step > 0 ? 0 : count - 1) : (active + step + count) % count;
    setActive(next);
    setHunkRequest({ hunk: next, serial: Date.now() });
  };
  return { hunkRequest, onHunkCount, goHunk, count, active };
}

export function HunkButtons({ navigation }: { navigation: HunkNavigation }) {
  const { count, active, goHunk } = navigation;
  return (
    <>
      <button type="button" aria-label="Previous diff hunk" title="Previous diff hunk" onClick={() => goHunk(-1)}>
        ↑
      </button>
      <span className="diff-hunk-count">{count === 0 ? "0 / 0" : `${active < 0 ? 0 : active + 1}/${count}`}</span>
      <button type="button" aria-label="Next diff hunk" title="Next diff hunk" onClick={() => goHunk(1)}>
        ↓
      </button>
    </>
  );
}
