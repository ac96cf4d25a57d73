// How one row of the history table is marked: selection, comparison, search, a commit under way
// and a recomposition session's roles.
import type { CommitRowState } from "./CommitRow";
import type { ComparisonMarks } from "./comparisonMarks";
import type { HistoryRow } from "./historyRow";
import type { GraphRecomposition } from "./reorderDrag";

export interface RowMarks {
  selectedId: string | null;
  selectedIds: ReadonlySet<string>;
  comparison: ComparisonMarks;
  searchMatches?: ReadonlySet<string>;
  activeSearchMatch?: string | null;
  /** A commit is being created: the draft row shows it pending. */
  committing: boolean;
  recomposition: GraphRecomposition | null;
  /** The row being dragged, if any. */
  draggedId: string | undefined;
}

/** The movable commits of a session, its boundary, and the rows that take no input. */
function recomposeRole(row: HistoryRow, recomposition: GraphRecomposition | null): CommitRowState["recompose"] {
  if (!recomposition) return null;
  if (recomposition.scope.ids.has(row.id)) return "movable";
  return row.id === recomposition.scope.boundary ? "boundary" : "disabled";
}

export function commitRowState(row: HistoryRow, marks: RowMarks): CommitRowState {
  return {
    selected: row.id === marks.selectedId,
    inSelection: marks.selectedIds.has(row.id),
    multiSelected: marks.selectedIds.size > 1 && marks.selectedIds.has(row.id),
    compareHighlight: marks.comparison.highlighted.has(row.id),
    compareEndpoint: marks.comparison.endpoints.has(row.id),
    searchMatch: marks.searchMatches?.has(row.id) ?? false,
    activeSearchMatch: marks.activeSearchMatch === row.id,
    pending: row.kind === "draft" && marks.committing,
    recompose: recomposeRole(row, marks.recomposition),
    dragging: marks.draggedId === row.id,
  };
}
