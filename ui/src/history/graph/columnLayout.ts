// The widths of the history table's columns: the stored layout with its limits, what each list
// width shows, and the drags and keys that resize a column.
//
// The graph column holds the branch badges and the lane drawing side by side, at its stored
// width whatever the number of lanes: lanes past the drawing are reached by its own sideways
// scroll. Only a list too narrow for it (the message keeps 200 px) narrows it, the badges first.
import { GRAPH_PADDING, LANE_SPACING } from "./graphConstants";

export const COLUMN_IDS = ["branches", "graph", "details", "author", "date", "sha", "size"] as const;
export type ColumnId = (typeof COLUMN_IDS)[number];
export type CommitTableLayout = Record<ColumnId, number>;

/** Columns as the table shows them: the branch badges live inside the graph column. */
export const VISIBLE_COLUMNS = ["graph", "details", "author", "date", "sha", "size"] as const;
export type VisibleColumn = (typeof VISIBLE_COLUMNS)[number];

interface Limits {
  default: number;
  min: number;
  max: number;
}

export const COLUMN_LIMITS: Record<ColumnId, Limits> = {
  branches: { default: 180, min: 0, max: 520 },
  graph: { default: 140, min: 60, max: 1200 },
  details: { default: 550, min: 200, max: 4000 },
  author: { default: 200, min: 120, max: 1600 },
  date: { default: 110, min: 100, max: 250 },
  sha: { default: 60, min: 60, max: 300 },
  size: { default: 80, min: 60, max: 200 },
};

/** The graph column as shown: branches + graph. */
export const MERGED_GRAPH_LIMITS: Limits = { default: 320, min: 140, max: 1600 };

/** Lists this wide or narrower show only the graph and the message (the compact layout). */
export const COMPACT_LIST_WIDTH = 920;
/** Room the message keeps in any layout. */
const DETAILS_RESERVE = 200;
/** Badges keep at least this much (or their whole width) when the graph needs the room. */
const BADGE_KEEP = 96;
/** Arrow keys on a column separator move it by this much. */
export const SEPARATOR_STEP = 12;

export const DEFAULT_LAYOUT: CommitTableLayout = Object.fromEntries(
  COLUMN_IDS.map((id) => [id, COLUMN_LIMITS[id].default]),
) as CommitTableLayout;

const clamp = (value: number, min: number, max: number) => Math.min(max, Math.max(min, value));
const clampColumn = (id: ColumnId, value: number) => Math.round(clamp(value, COLUMN_LIMITS[id].min, COLUMN_LIMITS[id].max));
const isWidth = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

/**
 * Splits a merged graph width: the badges take what the current graph leaves, within their
 * limits, and the graph the rest.
 */
export function resizeMergedGraph(layout: CommitTableLayout, width: number): CommitTableLayout {
  const merged = Math.round(clamp(width, MERGED_GRAPH_LIMITS.min, MERGED_GRAPH_LIMITS.max));
  const branches = Math.round(clamp(merged - layout.graph, Math.max(0, merged - COLUMN_LIMITS.graph.max), Math.min(COLUMN_LIMITS.branches.max, merged - COLUMN_LIMITS.graph.min)));
  return { ...layout, branches, graph: merged - branches };
}

/** A stored layout read back: every column clamped, `details` from an older message + tags pair. */
export function normaliseCommitTableLayout(value: unknown): CommitTableLayout {
  const stored = typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
  const layout = { ...DEFAULT_LAYOUT };
  for (const id of COLUMN_IDS) {
    const width = stored[id];
    if (isWidth(width)) layout[id] = clampColumn(id, width);
  }
  if (!isWidth(stored.details) && isWidth(stored.message) && isWidth(stored.tags)) {
    layout.details = clampColumn("details", stored.message + stored.tags);
  }
  return resizeMergedGraph(layout, layout.branches + layout.graph);
}

/** What the text of the fixed columns needs at the current text size, measured by the view. */
export interface GraphColumnNeeds {
  /** Widest date text, padding included. */
  date: number;
  /** A short id, padding included. */
  sha: number;
  /** A wide "+n -n" pair, padding included. */
  size: number;
}

export const NO_NEEDS: GraphColumnNeeds = { date: 0, sha: 0, size: 0 };

export interface RenderedColumns {
  compact: boolean;
  /** The badge area and the lane drawing inside the graph column. */
  branches: number;
  graph: number;
  /** Widths of the visible columns; `details` is what the others leave (at least its minimum). */
  widths: Record<VisibleColumn, number>;
}

/** A fixed column at its stored width, or wider when its text at this size needs it. */
const grown = (id: ColumnId, stored: number, need: number) => Math.round(clamp(Math.max(stored, need), COLUMN_LIMITS[id].min, COLUMN_LIMITS[id].max));

/** The merged graph width a list `listWidth` wide shows beside `fixed` px of other columns. */
export function effectiveMergedGraphWidth(layout: CommitTableLayout, listWidth: number, fixed: number): number {
  const reserved = DETAILS_RESERVE + fixed;
  return Math.round(Math.min(layout.branches + layout.graph, MERGED_GRAPH_LIMITS.max, Math.max(MERGED_GRAPH_LIMITS.min, listWidth - reserved)));
}

/**
 * Splits a merged width narrower than the stored one: the badges give way first (down to a
 * readable start), then the drawing (down to its minimum), then the rest of the badges.
 */
function splitNarrowed(layout: CommitTableLayout, merged: number): { branches: number; graph: number } {
  let branches = layout.branches;
  let graph = layout.graph;
  let over = branches + graph - merged;
  if (over <= 0) return { branches, graph };
  const fromBadges = Math.min(over, Math.max(0, branches - BADGE_KEEP));
  branches -= fromBadges;
  over -= fromBadges;
  const fromGraph = Math.min(over, Math.max(0, graph - COLUMN_LIMITS.graph.min));
  graph -= fromGraph;
  over -= fromGraph;
  branches = Math.max(0, branches - over);
  return { branches, graph: merged - branches };
}

/** The widths a list `listWidth` wide shows. */
export function renderColumns(layout: CommitTableLayout, listWidth: number, needs: GraphColumnNeeds = NO_NEEDS): RenderedColumns {
  const compact = listWidth <= COMPACT_LIST_WIDTH;
  const date = grown("date", layout.date, needs.date);
  const sha = grown("sha", layout.sha, needs.sha);
  const size = grown("size", layout.size, needs.size);
  const fixed = compact ? 0 : layout.author + date + sha + size;
  const merged = effectiveMergedGraphWidth(layout, listWidth, fixed);
  const { branches, graph } = splitNarrowed(layout, merged);
  const details = Math.max(COLUMN_LIMITS.details.min, listWidth - merged - fixed);
  return {
    compact,
    branches,
    graph,
    widths: { graph: merged, details, author: layout.author, date, sha, size },
  };
}

/** Columns shown in the layout, in order. */
export const shownColumns = (compact: boolean): readonly VisibleColumn[] => (compact ? VISIBLE_COLUMNS.slice(0, 2) : VISIBLE_COLUMNS);

const limitsOf = (column: VisibleColumn): Limits => (column === "graph" ? MERGED_GRAPH_LIMITS : COLUMN_LIMITS[column]);

function withWidth(layout: CommitTableLayout, column: VisibleColumn, width: number): CommitTableLayout {
  if (column === "graph") return resizeMergedGraph(layout, width);
  return { ...layout, [column]: clampColumn(column, width) };
}

/**
 * Moves the right boundary of `column` by `delta`: the column and its right neighbour start
 * from their rendered widths, the neighbour gives what the column takes, and both stay within
 * their limits. The last shown column resizes alone.
 */
export function resizeColumnBoundary(
  layout: CommitTableLayout,
  rendered: RenderedColumns,
  column: VisibleColumn,
  delta: number,
): CommitTableLayout {
  const shown = shownColumns(rendered.compact);
  const at = shown.indexOf(column);
  if (at < 0) return layout;
  const own = limitsOf(column);
  const start = rendered.widths[column];
  // The graph column starts from what it shows, so a drag never jumps.
  let next = column === "graph" ? { ...layout, branches: rendered.branches, graph: rendered.graph } : layout;
  const neighbour = shown[at + 1];
  if (neighbour === undefined) return withWidth(next, column, start + delta);
  const theirs = limitsOf(neighbour);
  const neighbourStart = rendered.widths[neighbour];
  const moved = clamp(delta, Math.max(own.min - start, neighbourStart - theirs.max), Math.min(own.max - start, neighbourStart - theirs.min));
  next = withWidth(next, column, start + moved);
  return withWidth(next, neighbour, neighbourStart - moved);
}

/** Double-click on a separator: the column back to its default width. */
export function resetColumn(layout: CommitTableLayout, rendered: RenderedColumns, column: VisibleColumn): CommitTableLayout {
  return resizeColumnBoundary(layout, rendered, column, limitsOf(column).default - rendered.widths[column]);
}

/** Width the lane drawing needs for `lanes` lanes. */
export const lanesWidth = (lanes: number): number => 2 * GRAPH_PADDING + LANE_SPACING * (Math.max(1, lanes) - 1);

/** The furthest the graph scrolls sideways: its content past the shown drawing. */
export const maxGraphScroll = (contentWidth: number, shownWidth: number): number => Math.max(0, contentWidth - shownWidth);

/** Grid columns of the header (the graph as one column) and of a row (badges, then drawing). */
export function gridColumns(columns: RenderedColumns): { header: string; row: string } {
  const rest = shownColumns(columns.compact)
    .slice(1)
    .map((column) => (column === "details" ? `minmax(${columns.widths.details}px, 1fr)` : `${columns.widths[column]}px`))
    .join(" ");
  return { header: `${columns.widths.graph}px ${rest}`, row: `${columns.branches}px ${columns.graph}px ${rest}` };
}
