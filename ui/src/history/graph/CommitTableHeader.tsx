// The table's headings: a separator at each column's right edge (drag, arrow keys, double-click
// to reset) and the graph's own horizontal scroll bar.
import { useLayoutEffect, useRef, type KeyboardEvent, type PointerEvent, type UIEvent } from "react";
import {
  resetColumn,
  resizeColumnBoundary,
  SEPARATOR_STEP,
  shownColumns,
  type CommitTableLayout,
  type RenderedColumns,
  type VisibleColumn,
} from "./columnLayout";

const HEADINGS: Record<VisibleColumn, string> = {
  graph: "Graph",
  details: "Commit message",
  author: "Author",
  date: "Date",
  sha: "SHA",
  size: "+/-",
};

export interface CommitTableHeaderProps {
  layout: CommitTableLayout;
  columns: RenderedColumns;
  onLayoutChange(layout: CommitTableLayout): void;
  /** Width of everything the lanes in view need, and the current sideways scroll. */
  graphContentWidth: number;
  graphScrollLeft: number;
  onGraphScroll(left: number): void;
  /** Lanes near the viewport out of sight past the drawing's left and right edges. */
  lanesOutOfSight: { left: number; right: number };
}

const lanesText = (n: number) => `${n} ${n === 1 ? "lane" : "lanes"}`;

/** The heading's marks of lanes scrolled out of sight; a click scrolls the drawing towards them. */
function LaneMarkers({ hidden, graph, scrollLeft, contentWidth, onScroll }: {
  hidden: { left: number; right: number };
  graph: number;
  scrollLeft: number;
  contentWidth: number;
  onScroll(left: number): void;
}) {
  if (hidden.left === 0 && hidden.right === 0) return null;
  const page = Math.max(20, graph - 40);
  const to = (left: number) => onScroll(Math.max(0, Math.min(left, contentWidth - graph)));
  return (
    <span className="commit-lane-markers">
      {hidden.left > 0 && (
        <button type="button" className="commit-lane-marker" data-side="left" title={`${lanesText(hidden.left)} to the left: show them`} aria-label={`Show ${lanesText(hidden.left)} to the left`} onClick={() => to(scrollLeft - page)}>
          ‹ {hidden.left}
        </button>
      )}
      {hidden.right > 0 && (
        <button type="button" className="commit-lane-marker" data-side="right" title={`${lanesText(hidden.right)} to the right: show them`} aria-label={`Show ${lanesText(hidden.right)} to the right`} onClick={() => to(scrollLeft + page)}>
          {hidden.right} ›
        </button>
      )}
    </span>
  );
}

function ColumnSeparator({
  column,
  layout,
  columns,
  onLayoutChange,
}: {
  column: VisibleColumn;
  layout: CommitTableLayout;
  columns: RenderedColumns;
  onLayoutChange(layout: CommitTableLayout): void;
}) {
  const drag = useRef<{ x: number; layout: CommitTableLayout; columns: RenderedColumns } | null>(null);
  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    event.preventDefault();
    try {
      event.currentTarget.setPointerCapture(event.pointerId);
    } catch {
      // Moves over the separator still resize without capture.
    }
    drag.current = { x: event.clientX, layout, columns };
  };
  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    const start = drag.current;
    if (start) onLayoutChange(resizeColumnBoundary(start.layout, start.columns, column, event.clientX - start.x));
  };
  const end = () => {
    drag.current = null;
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const step = event.key === "ArrowRight" ? SEPARATOR_STEP : event.key === "ArrowLeft" ? -SEPARATOR_STEP : 0;
    if (step === 0) return;
    event.preventDefault();
    onLayoutChange(resizeColumnBoundary(layout, columns, column, step));
  };
  return (
    <div
      className="commit-column-separator"
      role="separator"
      aria-orientation="vertical"
      aria-label={`Resize ${HEADINGS[column]} column`}
      aria-valuenow={columns.widths[column]}
      tabIndex={0}
      data-column={column}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={end}
      onPointerCancel={end}
      onLostPointerCapture={end}
      onKeyDown={onKeyDown}
      onDoubleClick={() => onLayoutChange(resetColumn(layout, columns, column))}
    />
  );
}

export function CommitTableHeader(props: CommitTableHeaderProps) {
  const { columns } = props;
  const scrollable = props.graphContentWidth > columns.graph;
  const onScroll = (event: UIEvent<HTMLDivElement>) => props.onGraphScroll(event.currentTarget.scrollLeft);
  // The bar follows scrolls made elsewhere (the wheel over the drawing).
  const bar = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    if (bar.current && Math.abs(bar.current.scrollLeft - props.graphScrollLeft) >= 1) bar.current.scrollLeft = props.graphScrollLeft;
  }, [props.graphScrollLeft, scrollable]);
  return (
    <div className="commit-graph-header" role="row">
      {shownColumns(columns.compact).map((column) => (
        <div key={column} className={`commit-heading commit-heading-${column}`} role="columnheader" data-column={column}>
          {column === "graph" ? (
            <>
              <span className="commit-heading-branch" style={{ width: columns.branches }}>
                Branch
              </span>
              <span>Graph</span>
              <LaneMarkers hidden={props.lanesOutOfSight} graph={columns.graph} scrollLeft={props.graphScrollLeft} contentWidth={props.graphContentWidth} onScroll={props.onGraphScroll} />
              {scrollable && (
                <div
                  ref={bar}
                  className="commit-graph-hscroll"
                  role="scrollbar"
                  aria-orientation="horizontal"
                  aria-label="Scroll graph branches horizontally"
                  aria-valuenow={Math.round(props.graphScrollLeft)}
                  aria-valuemax={props.graphContentWidth - columns.graph}
                  style={{ left: columns.branches, width: columns.graph }}
                  onScroll={onScroll}
                >
                  <div style={{ width: props.graphContentWidth, height: 1 }} />
                </div>
              )}
            </>
          ) : column === "details" ? (
            <>
              <span>Commit message</span>
              <span className="commit-heading-secondary">Tags</span>
              {/* The compact rows end their message cell with the short id. */}
              {columns.compact && <span className="commit-heading-facts">SHA</span>}
            </>
          ) : (
            HEADINGS[column]
          )}
          <ColumnSeparator column={column} layout={props.layout} columns={columns} onLayoutChange={props.onLayoutChange} />
        </div>
      ))}
    </div>
  );
}
