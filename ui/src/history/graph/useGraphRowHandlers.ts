// What a row of the history table does with the pointer: select, open, its menu and its
// references' menus, and the hovered row. During a recomposition session only the movable
// commits take clicks and menus, and a click that ends a drag selects nothing.
import { useCallback, useState, type MouseEvent } from "react";
import type { CommitReference } from "../types";
import type { HistoryRow } from "./historyRow";
import type { GraphRecomposition } from "./reorderDrag";

export interface RowCallbacks {
  onSelect(id: string, modifiers: { shift: boolean; toggle: boolean }): void;
  onOpen(id: string): void;
  onRowContextMenu?(id: string, x: number, y: number): void;
  onReferenceContextMenu?(id: string, reference: CommitReference, x: number, y: number): void;
  onReferenceActivate?(id: string, reference: CommitReference): void;
  onHover?(id: string | null): void;
}

export function useGraphRowHandlers(
  callbacks: RowCallbacks,
  recomposition: GraphRecomposition | null,
  committing: boolean,
  takeDragClick: () => boolean,
) {
  const { onSelect, onOpen, onRowContextMenu, onReferenceContextMenu, onReferenceActivate, onHover } = callbacks;
  const [hoveredId, setHoveredId] = useState<string | null>(null);
  const takesInput = useCallback((row: HistoryRow) => !recomposition || recomposition.scope.ids.has(row.id), [recomposition]);
  const handleClick = useCallback(
    (row: HistoryRow, event: MouseEvent) => {
      if (takeDragClick() || !takesInput(row)) return;
      if (row.kind === "draft" && committing) return;
      onSelect(row.id, { shift: event.shiftKey, toggle: event.ctrlKey || event.metaKey });
    },
    [onSelect, committing, takeDragClick, takesInput],
  );
  const handleDoubleClick = useCallback((row: HistoryRow) => onOpen(row.id), [onOpen]);
  const handleContextMenu = useCallback(
    (row: HistoryRow, event: MouseEvent) => {
      if (!onRowContextMenu) return;
      event.preventDefault();
      if (takesInput(row)) onRowContextMenu(row.id, event.clientX, event.clientY);
    },
    [onRowContextMenu, takesInput],
  );
  const handleReferenceMenu = useCallback(
    (row: HistoryRow, reference: CommitReference, event: MouseEvent) => onReferenceContextMenu?.(row.id, reference, event.clientX, event.clientY),
    [onReferenceContextMenu],
  );
  const handleReferenceActivate = useCallback((row: HistoryRow, reference: CommitReference) => onReferenceActivate?.(row.id, reference), [onReferenceActivate]);
  const handleHover = useCallback(
    (row: HistoryRow | null) => {
      setHoveredId(row?.id ?? null);
      onHover?.(row?.id ?? null);
    },
    [onHover],
  );
  return {
    hoveredId,
    handleClick,
    handleDoubleClick,
    handleContextMenu,
    /** Only where the caller has reference menus or activation. */
    handleReferenceMenu: onReferenceContextMenu ? handleReferenceMenu : undefined,
    handleReferenceActivate: onReferenceActivate ? handleReferenceActivate : undefined,
    handleHover,
  };
}
