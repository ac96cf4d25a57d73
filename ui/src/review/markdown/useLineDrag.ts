// Dragging a source line of the rendered document onto another, as the diff's "Drag line" does:
// the new version's line under the pointer is the target, "before" in the upper half of its
// element and "after" otherwise, and the document scrolls near its top and bottom edges.
import { useRef, useState, type PointerEvent as ReactPointerEvent, type RefObject } from "react";
import { dropPlacement, type EditableLine } from "../diff/lineEditing";
import { followLineDrag } from "../diff/pointerDrags";
import type { LineDrag as DiffLineDrag } from "../diff/useDiffLineDrag";

export interface LineDrag extends DiffLineDrag {
  /** Where the line would land: the top or bottom edge of the target's element. */
  mark: { top: number; left: number; width: number } | null;
}

/** The source line a rendered element stands for: its own line, or its block's first line. */
export function sourceLineOf(node: Element): { block: HTMLElement; element: HTMLElement | null; line: number } | null {
  const block = node.closest<HTMLElement>(".md-block");
  if (!block) return null;
  const lined = node.closest<HTMLElement>("[data-line]");
  const element = lined && block.contains(lined) ? lined : null;
  return { block, element, line: Number(element?.dataset.line ?? block.dataset.startLine) };
}

function newVersionLineAt(x: number, y: number): { line: number; box: DOMRect } | null {
  for (const node of document.elementsFromPoint(x, y)) {
    const found = sourceLineOf(node);
    if (!found || found.block.dataset.side !== "new") continue;
    return { line: found.line, box: (found.element ?? found.block).getBoundingClientRect() };
  }
  return null;
}

export function useLineDrag(scrollRef: RefObject<HTMLElement | null>, onDrop: (from: EditableLine, target: number, placement: "before" | "after") => void) {
  const [drag, setDrag] = useState<LineDrag | null>(null);
  const dropRef = useRef(onDrop);
  dropRef.current = onDrop;

  const start = (event: ReactPointerEvent, from: EditableLine) => {
    if (event.button !== 0) return;
    event.preventDefault();
    event.stopPropagation();
    let state: LineDrag = { from, x: event.clientX, y: event.clientY, target: null, placement: "after", mark: null };
    setDrag(state);
    followLineDrag(
      event,
      () => scrollRef.current,
      (moved) => {
        const under = newVersionLineAt(moved.clientX, moved.clientY);
        const target = under && under.line !== from.newLine ? under.line : null;
        const placement = under ? dropPlacement(moved.clientY, under.box.top, under.box.height) : "after";
        const mark = under && target !== null ? { top: placement === "before" ? under.box.top : under.box.bottom, left: under.box.left, width: under.box.width } : null;
        state = { ...state, x: moved.clientX, y: moved.clientY, target, placement, mark };
        setDrag(state);
      },
      () => {
        setDrag(null);
        if (state.target !== null) dropRef.current(from, state.target, state.placement);
      },
    );
  };

  return { drag, start };
}
