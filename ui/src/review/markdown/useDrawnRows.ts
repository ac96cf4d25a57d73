// A long document is drawn a screenful first and the rest in growing steps, one a frame, so the
// review shows its top at once and the whole document takes few frames more than drawing it at
// once would. `whole` draws everything now (a search, or a link to a part not drawn yet, needs
// the whole document).
import { useEffect, useState } from "react";

export const FIRST_ROWS = 120;
/** Each later step draws as many rows again as are drawn, and at least this many. */
export const LEAST_STEP_ROWS = 400;

export const nextDrawnCount = (count: number, total: number): number => Math.min(total, count + Math.max(LEAST_STEP_ROWS, count));

export function useDrawnRows(total: number, list: unknown, whole: boolean): number {
  const [drawn, setDrawn] = useState({ list, count: Math.min(total, FIRST_ROWS) });
  const count = drawn.list === list ? drawn.count : Math.min(total, FIRST_ROWS);
  useEffect(() => {
    if (count >= total) return;
    // Once drawn whole, it stays whole.
    if (whole) return setDrawn({ list, count: total });
    const frame = requestAnimationFrame(() => setDrawn({ list, count: nextDrawnCount(count, total) }));
    return () => cancelAnimationFrame(frame);
  }, [list, count, total, whole]);
  return whole ? total : count;
}
