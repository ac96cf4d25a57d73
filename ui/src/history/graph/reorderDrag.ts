// Dragging a commit of a recomposition session with the pointer: a press on a movable row
// becomes a drag once the pointer has moved a few pixels (a plain click still selects), the
// pointer is captured, the row under it decides the insertion line, and the release asks for
// the move.
import { useCallback, useEffect, useRef, useState, type PointerEvent, type RefObject } from "react";
import { COMMIT_ROW_HEIGHT } from "./graphConstants";
import type { HistoryRow } from "./historyRow";
import { isDropCandidate, placementOver, releasedMove, type RecompositionScope, type ReorderMove, type ReorderPlacement } from "./recompositionScope";

/** The session as the graph sees it. */
export interface GraphRecomposition {
  scope: RecompositionScope;
  /** A step runs: nothing can be dragged. */
  busy: boolean;
  onMove(source: string, move: ReorderMove): void;
}

export interface InsertionLine {
  /** Pixels from the top of the rows. */
  top: number;
  target: string;
  placement: ReorderPlacement;
}

export interface ReorderDrag {
  source: string;
  line: InsertionLine | null;
}

const DRAG_THRESHOLD = 4;

export function useReorderDrag(recomposition: GraphRecomposition | null, rows: readonly HistoryRow[], scrollerRef: RefObject<HTMLDivElement | null>) {
  const [drag, setDrag] = useState<ReorderDrag | null>(null);
  const clickAfterDrag = useRef(false);
  const cleanup = useRef<(() => void) | null>(null);
  useEffect(() => () => cleanup.current?.(), []);

  const onRowPointerDown = useCallback(
    (row: HistoryRow, event: PointerEvent) => {
      const scroller = scrollerRef.current;
      if (!recomposition || recomposition.busy || event.button !== 0 || !scroller || !recomposition.scope.ids.has(row.id)) return;
      const { scope, onMove } = recomposition;
      const { pointerId, clientX: startX, clientY: startY } = event;
      let active = false;
      const under = (clientY: number) => {
        const y = clientY - scroller.getBoundingClientRect().top + scroller.scrollTop;
        const index = Math.floor(y / COMMIT_ROW_HEIGHT);
        if (index < 0 || index >= rows.length) return null;
        return { id: rows[index].id, index, upper: y - index * COMMIT_ROW_HEIGHT < COMMIT_ROW_HEIGHT / 2 };
      };
      const move = (next: globalThis.PointerEvent) => {
        if (next.pointerId !== pointerId) return;
        if (!active) {
          if (Math.hypot(next.clientX - startX, next.clientY - startY) < DRAG_THRESHOLD) return;
          active = true;
          try {
            scroller.setPointerCapture(pointerId);
          } catch {
            // The pointer already went up: the release ends the drag.
          }
        }
        const at = under(next.clientY);
        let line: InsertionLine | null = null;
        if (at && isDropCandidate(scope, row.id, at.id)) {
          const placement = placementOver(scope, at.id, at.upper);
          line = { top: (placement === "before" ? at.index : at.index + 1) * COMMIT_ROW_HEIGHT, target: at.id, placement };
        }
        setDrag({ source: row.id, line });
      };
      const stop = () => {
        window.removeEventListener("pointermove", move);
        window.removeEventListener("pointerup", release);
        window.removeEventListener("pointercancel", cancel);
        cleanup.current = null;
      };
      const release = (up: globalThis.PointerEvent) => {
        if (up.pointerId !== pointerId) return;
        stop();
        if (!active) return;
        // The click that follows this release, if any, comes before the timer.
        clickAfterDrag.current = true;
        setTimeout(() => (clickAfterDrag.current = false), 0);
        setDrag(null);
        const at = under(up.clientY);
        const chosen = releasedMove(scope, row.id, at?.id ?? null, at?.upper ?? false);
        if (chosen) onMove(row.id, chosen);
      };
      const cancel = () => {
        stop();
        setDrag(null);
      };
      cleanup.current?.();
      cleanup.current = stop;
      window.addEventListener("pointermove", move);
      window.addEventListener("pointerup", release);
      window.addEventListener("pointercancel", cancel);
    },
    [recomposition, rows, scrollerRef],
  );

  /** True once for the click that ends a drag, which must not select the row under it. */
  const takeDragClick = useCallback(() => {
    const was = clickAfterDrag.current;
    clickAfterDrag.current = false;
    return was;
  }, []);

  return { drag, onRowPointerDown, takeDragClick };
}
