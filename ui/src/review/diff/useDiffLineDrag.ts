import { useState, type PointerEvent as ReactPointerEvent, type RefObject } from "react";
import type { DraftAbilities } from "./DiffView";
import { dropPlacement, type EditableLine } from "./lineEditing";
import { followLineDrag } from "./pointerDrags";
import { keepScroll } from "./useDiffScrolling";

/** A line being dragged by its handle, and where it would land. */
export interface LineDrag {
  from: EditableLine;
  x: number;
  y: number;
  /** The new version's line under the pointer, when it is another line. */
  target: number | null;
  placement: "before" | "after";
}

export function useDiffLineDrag(scrollRef: RefObject<HTMLDivElement | null>, draft: DraftAbilities | null, editable: readonly EditableLine[]) {
  const [drag, setDrag] = useState<LineDrag | null>(null);
  // Dragging a line by its handle: the row under the pointer is the target, the diff scrolls
  // near its edges, releasing moves the line.
  const startDrag = (event: ReactPointerEvent, line: EditableLine) => {
    if (!draft || draft.pending) return;
    event.preventDefault();
    let state = { from: line, x: event.clientX, y: event.clientY, target: null as number | null, placement: "after" as "before" | "after" };
    setDrag(state);
    followLineDrag(
      event,
      () => scrollRef.current,
      (moved) => {
        const row = document.elementsFromPoint(moved.clientX, moved.clientY).find((node) => node instanceof HTMLElement && node.dataset.newLine !== undefined) as HTMLElement | undefined;
        const newLine = row ? Number(row.dataset.newLine) : null;
        const box = row?.getBoundingClientRect();
        state = {
          ...state,
          x: moved.clientX,
          y: moved.clientY,
          target: newLine !== null && newLine !== line.newLine ? newLine : null,
          placement: box ? dropPlacement(moved.clientY, box.top, box.height) : "after",
        };
        setDrag(state);
      },
      () => {
        setDrag(null);
        const target = editable.find((candidate) => candidate.newLine === state.target);
        if (target) {
          keepScroll(scrollRef.current);
          void draft.actions.move(draft.file, line, target, state.placement);
        }
      },
    );
  };
  return { drag, startDrag };
}
