// The history table: a lane graph column drawn on one canvas per viewport, plus the row cells.
// It draws exactly the lanes the backend computed; the only lane work done here is moving
// pinned branches to the left, opening room for the uncommitted-changes row and stash rows,
// and narrowing wide graphs while scrolling.
import { useEffect, useMemo, useRef, useState, type MouseEvent, type ReactNode, type WheelEvent } from "react";
import { NO_COMMIT_PULL_REQUEST_MARKS, type CommitPullRequestMarks } from "../../hosting/pulls/mergedMarks";
import { DROP_LINE_TAG } from "../../recompose/recomposeTexts";
import type { CommitReference, HistoryCommit, StashEntry } from "../types";
import { SAMPLE_SHORT_ID, SAMPLE_SIZE } from "./cellMeasure";
import { CommitHoverCard } from "./CommitHoverCard";
import { CommitRow } from "./CommitRow";
import { CommitTableHeader } from "./CommitTableHeader";
import { gridColumns, lanesWidth, maxGraphScroll, renderColumns, type CommitTableLayout } from "./columnLayout";
import { comparisonMarks } from "./comparisonMarks";
import { draftRowCounts, draftRowDetails, type GraphOptimisticCommit, type GraphWorkingTree } from "./draftRow";
import { nodeUnderPointer } from "./drawGraph";
import { COMMIT_ROW_HEIGHT, NODE_HOVER_RADIUS } from "./graphConstants";
import { headBranchOf, nextGraphModel, type GraphModel } from "./graphModel";
import { commitRowState } from "./graphRowState";
import { drawableColor } from "./graphTheme";
import { lanesOutOfSight } from "./laneProjection";
import { wobbleShift } from "./recompositionScope";
import { useReorderDrag, type GraphRecomposition } from "./reorderDrag";
import { formatCommitDate } from "./rowText";
import { useCellMeasure } from "./useCellMeasure";
import { useGraphFrame } from "./useGraphFrame";
import { readTheme, useThemeVersion } from "./useGraphTheme";
import { useClampedScroll, useScrollerSize, useScrollRequest } from "./useGraphScroller";
import { useLaneProjection } from "./useLaneProjection";
import { useGraphRowHandlers } from "./useGraphRowHandlers";
import { useStable } from "./useStable";
import { useWobbleClock } from "./useWobbleClock";
import { isNearEnd, listContentHeight, renderedRange, rowAtPointer, scrollOffsetForRow } from "./virtualRange";
import { NO_WORKTREE_MARKS, type WorktreeMarks } from "./worktreeMarks";
import "./commitGraph.css";

export interface GraphSelectModifiers {
  shift: boolean;
  /** Ctrl, or Cmd on macOS. */
  toggle: boolean;
}

/** Rows [start, end) of the composed row list that are rendered (viewport plus overscan). */
export interface GraphVisibleRange {
  start: number;
  end: number;
  rowCount: number;
}

export type { GraphOptimisticCommit, GraphWorkingTree } from "./draftRow";

/** Ask the view to scroll a row into view; a new `token` repeats the request for the same id. */
export interface GraphScrollRequest {
  id: string;
  token: number;
}

export interface CommitGraphViewProps {
  /** Presented commits of all loaded pages, in walk order. Keep the array's identity when unchanged. */
  commits: HistoryCommit[];
  /** HEAD's commit id; null for an unborn HEAD. */
  headId: string | null;
  /** Pinned local branch names of the repository, in order (pinned branch i owns lane i). */
  pinnedBranches: string[];
  stashes: StashEntry[];
  workingTree: GraphWorkingTree | null;
  optimisticCommit: GraphOptimisticCommit | null;
  /** Focused row id: a commit id, "draft:working-tree" or "stash:" + stash commit id. */
  selectedId: string | null;
  /** Selected commit ids (multi-selection). */
  selectedIds: ReadonlySet<string>;
  /** Comparison ends, when a comparison is open. */
  compare: { base: string; target: string } | null;
  /** Row ids that match the history search, and the active match. */
  searchMatches?: ReadonlySet<string>;
  activeSearchMatch?: string | null;
  /** Another page is being loaded (the list grows by a "Loading more commits…" strip). */
  loadingMore: boolean;
  scrollRequest?: GraphScrollRequest | null;
  /** Initial vertical scroll offset (restored from a cached view). */
  initialScrollTop?: number;
  /** Row selection: commit rows, the draft row and stash rows alike. */
  onSelect(id: string, modifiers: GraphSelectModifiers): void;
  /** Double-click on a row. */
  onOpen(id: string): void;
  /** Fewer than 240 px remain below the viewport after a scroll. */
  onNearEnd(): void;
  onVisibleRangeChange?(range: GraphVisibleRange): void;
  /** Context menu on a row (the caller decides which menu). */
  onRowContextMenu?(id: string, x: number, y: number): void;
  /** Context menu on a branch badge or tag of a row. */
  onReferenceContextMenu?(id: string, reference: CommitReference, x: number, y: number): void;
  /** Double-click on a branch badge of a row. */
  onReferenceActivate?(id: string, reference: CommitReference): void;
  /** The branch a pull or push runs for: its badge shows a spinner. */
  syncOperation?: { branch: string; operation: "pull" | "push" } | null;
  /** Branches checked out in another worktree, and where: their badges carry a marker. */
  worktreeMarks?: WorktreeMarks;
  /** The merged pull requests each commit stands for. */
  pullRequestMarks?: CommitPullRequestMarks;
  /** Something drawn on one row, right of the graph column (an inline editor), at most 260 px wide. */
  rowOverlay?: { id: string; content: ReactNode } | null;
  /** Scroll offsets, persisted by the caller after a quiet period. */
  onScroll?(scrollTop: number, graphScrollLeft: number): void;
  /** Hovered row id, or null when the pointer leaves. */
  onHover?(id: string | null): void;
  /** The stored column widths, and their change by a drag or a key on a column separator. */
  layout: CommitTableLayout;
  onLayoutChange(layout: CommitTableLayout): void;
  /** A recomposition session: its movable rows take drags, every other row no input. */
  recomposition?: GraphRecomposition | null;
}

/** A date with the most digits the format can show, for the date column's width. */
const WIDEST_DATE = Date.UTC(2000, 11, 28, 23, 58) / 1000;


const NO_IDS: ReadonlySet<string> = new Set();

export function CommitGraphView(props: CommitGraphViewProps) {
  const { commits, headId } = props;
  // Rebuilding the rows walks every loaded commit: only real changes of these inputs may do it.
  const pinnedBranches = useStable(props.pinnedBranches, JSON.stringify(props.pinnedBranches));
  const worktreeMarks = props.worktreeMarks ?? NO_WORKTREE_MARKS;
  const stashes = useStable(props.stashes, JSON.stringify(props.stashes));
  const workingTree = useStable(props.workingTree, JSON.stringify(props.workingTree));
  const optimisticCommit = useStable(props.optimisticCommit, JSON.stringify(props.optimisticCommit));
  const scrollerRef = useRef<HTMLDivElement>(null);
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const [scrollTop, setScrollTop] = useState(props.initialScrollTop ?? 0);
  const size = useScrollerSize(scrollerRef, props.initialScrollTop);
  const [hoverCard, setHoverCard] = useState<{ index: number; x: number; y: number } | null>(null);
  const themeVersion = useThemeVersion();
  const frameRequest = useRef<number | null>(null);

  const counts = useMemo(() => draftRowCounts(workingTree), [workingTree]);

  const previousModel = useRef<GraphModel | null>(null);
  const model: GraphModel = useMemo(() => {
    const next = nextGraphModel(previousModel.current, {
      commits,
      headId,
      pinnedBranches,
      stashes,
      workingTree: counts,
      optimisticCommit,
    });
    previousModel.current = next;
    return next;
  }, [commits, headId, pinnedBranches, stashes, counts, optimisticCommit]);
  const { rows } = model;
  const recomposition = props.recomposition ?? null;
  const { drag, onRowPointerDown, takeDragClick } = useReorderDrag(recomposition, rows, scrollerRef);
  const wobbleTime = useWobbleClock(recomposition !== null && recomposition.scope.commits.length > 0);
  const nodeShift = useMemo(
    () => (recomposition && wobbleTime !== null ? (id: string) => (recomposition.scope.ids.has(id) ? wobbleShift(id, wobbleTime) : 0) : undefined),
    [recomposition, wobbleTime],
  );
  // Reading custom properties forces a style pass: once per theme change, not per frame.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const theme = useMemo(() => readTheme(canvasRef.current), [themeVersion, canvasRef.current]);

  const contentHeight = listContentHeight(rows.length, props.loadingMore, size.height);
  const range = useMemo(() => renderedRange(scrollTop, size.height, rows.length), [scrollTop, size.height, rows.length]);

  // Column widths: the graph column at its stored width, the date, SHA and size columns wide
  // enough for their text at the current size.
  const { measurer, textNeeds } = useCellMeasure(themeVersion);
  const factsWidth = textNeeds.facts;
  const headBranch = useMemo(() => headBranchOf(model, headId), [headId, model]);
  const columns = useMemo(() => renderColumns(props.layout, size.width, textNeeds), [props.layout, size.width, textNeeds]);
  const canvasWidth = columns.graph;
  const projection = useLaneProjection(model, range.start, range.end);
  // The sideways scroll reaches every lane the rows near the viewport use.
  const graphContentWidth = Math.max(canvasWidth, lanesWidth(projection.lanes));
  const [graphScroll, setGraphScroll] = useState(0);
  const graphScrollLeft = Math.min(graphScroll, maxGraphScroll(graphContentWidth, canvasWidth));
  const outOfSight = lanesOutOfSight(projection.lanes, canvasWidth, graphScrollLeft);
  const grid = gridColumns(columns);

  const { onVisibleRangeChange, onNearEnd } = props;
  useEffect(() => {
    onVisibleRangeChange?.({ start: range.start, end: range.end, rowCount: rows.length });
  }, [range.start, range.end, rows.length, onVisibleRangeChange]);

  useEffect(() => {
    if (size.height > 0 && rows.length > 0 && isNearEnd(scrollTop, size.height, contentHeight)) onNearEnd();
  }, [scrollTop, size.height, contentHeight, rows.length, onNearEnd]);

  useClampedScroll(scrollerRef, contentHeight, size.height);
  useScrollRequest(scrollerRef, props.scrollRequest, model.indexById, rows.length);

  const onScroll = () => {
    if (frameRequest.current !== null) return;
    frameRequest.current = requestAnimationFrame(() => {
      frameRequest.current = null;
      const scroller = scrollerRef.current;
      if (!scroller) return;
      setScrollTop(scroller.scrollTop);
      setHoverCard(null);
      props.onScroll?.(scroller.scrollTop, graphScrollLeft);
    });
  };
  useEffect(() => () => {
    if (frameRequest.current !== null) cancelAnimationFrame(frameRequest.current);
  }, []);

  const selectedIds = props.selectedIds ?? NO_IDS;
  const compareSets = useMemo(() => comparisonMarks(props.compare, model.indexById, rows), [props.compare, model, rows]);

  const hiddenNodes = useGraphFrame(canvasRef, {
    model,
    range,
    scrollTop,
    viewportHeight: size.height,
    width: canvasWidth,
    graphScrollLeft,
    selectedId: props.selectedId,
    selectedIds,
    headId,
    comparison: compareSets,
    projection,
    theme,
    nodeShift,
  });

  const { detail: draftDetail, shortDetail: draftShortDetail } = draftRowDetails(workingTree, optimisticCommit);

  const { hoveredId, handleClick, handleDoubleClick, handleContextMenu, handleReferenceMenu, handleReferenceActivate, handleHover } = useGraphRowHandlers(
    props,
    recomposition,
    optimisticCommit !== null,
    takeDragClick,
  );

  const onGraphPointerMove = (event: MouseEvent<HTMLCanvasElement>) => {
    const rect = event.currentTarget.getBoundingClientRect();
    const px = event.clientX - rect.left;
    const py = event.clientY - rect.top;
    const index = rowAtPointer(py, scrollTop, range);
    if (index === null) return setHoverCard(null);
    const near = !hiddenNodes.current.has(index) && nodeUnderPointer(rows[index], index, px, py, scrollTop, projection, graphScrollLeft, NODE_HOVER_RADIUS);
    setHoverCard(near ? { index, x: rect.left + px, y: rect.top + py } : null);
  };
  // Sideways wheel turns (or Shift with the wheel) over the drawing scroll the graph.
  const onGraphWheel = (event: WheelEvent<HTMLCanvasElement>) => {
    const delta = event.deltaX !== 0 ? event.deltaX : event.shiftKey ? event.deltaY : 0;
    if (delta === 0) return;
    setGraphScroll(Math.max(0, Math.min(graphScrollLeft + delta, maxGraphScroll(graphContentWidth, canvasWidth))));
  };
  const onGraphClick = (event: MouseEvent<HTMLCanvasElement>) => {
    const rect = event.currentTarget.getBoundingClientRect();
    const index = rowAtPointer(event.clientY - rect.top, scrollTop, range);
    if (index === null) return;
    handleClick(rows[index], event);
    const scroller = scrollerRef.current;
    if (scroller) scroller.scrollTop = scrollOffsetForRow(index, scroller.scrollTop, scroller.clientHeight, rows.length);
  };
  const canvasRowAt = (event: MouseEvent<HTMLCanvasElement>) => {
    const rect = event.currentTarget.getBoundingClientRect();
    const index = rowAtPointer(event.clientY - rect.top, scrollTop, range);
    return index === null ? null : rows[index];
  };

  const rendered = [];
  for (let i = range.start; i < range.end; i += 1) {
    const row = rows[i];
    const state = commitRowState(row, {
      selectedId: props.selectedId,
      selectedIds,
      comparison: compareSets,
      searchMatches: props.searchMatches,
      activeSearchMatch: props.activeSearchMatch,
      committing: optimisticCommit !== null,
      recomposition,
      draggedId: drag?.source,
    });
    rendered.push(
      <CommitRow
        key={row.id}
        row={row}
        index={i}
        state={state}
        color={drawableColor(row.color, row.lane, theme)}
        label={model.labels.rowLabels[i]}
        hovered={hoveredId === row.id}
        headBranch={headBranch}
        pinned={pinnedBranches}
        detail={row.kind === "draft" ? draftDetail : undefined}
        shortDetail={row.kind === "draft" ? draftShortDetail : undefined}
        compact={columns.compact}
        onClick={handleClick}
        onDoubleClick={handleDoubleClick}
        onContextMenu={handleContextMenu}
        onReferenceMenu={handleReferenceMenu}
        onReferenceActivate={handleReferenceActivate}
        worktreeMarks={worktreeMarks}
        pullRequests={row.kind ? undefined : (props.pullRequestMarks ?? NO_COMMIT_PULL_REQUEST_MARKS).get(row.id.toLowerCase())}
        busyBranch={props.syncOperation?.branch ?? null}
        busyOperation={props.syncOperation?.operation ?? null}
        onHover={handleHover}
        onPointerDown={recomposition ? onRowPointerDown : undefined}
      />,
    );
  }

  const cardRow = hoverCard ? rows[hoverCard.index] : undefined;
  const overlayIndex = props.rowOverlay ? (model.indexById.get(props.rowOverlay.id) ?? -1) : -1;
  return (
    <div
      className={`commit-graph${columns.compact && size.width > 0 ? " is-compact" : ""}${recomposition ? " is-recomposing" : ""}${drag ? " is-dragging-commit" : ""}`}
      style={{
        ["--graph-branches-width" as string]: `${columns.branches}px`,
        ["--graph-canvas-width" as string]: `${canvasWidth}px`,
        ["--commit-header-columns" as string]: grid.header,
        ["--commit-row-columns" as string]: grid.row,
        ["--commit-facts-width" as string]: `${factsWidth}px`,
      }}
      data-graph-lanes={projection.lanes}
    >
      <CommitTableHeader
        layout={props.layout}
        columns={columns}
        onLayoutChange={props.onLayoutChange}
        graphContentWidth={graphContentWidth}
        graphScrollLeft={graphScrollLeft}
        onGraphScroll={(left) => {
          setGraphScroll(left);
          setHoverCard(null);
        }}
        lanesOutOfSight={outOfSight}
      />
      <div
        ref={scrollerRef}
        className="commit-graph-scroller"
        role="grid"
        aria-rowcount={rows.length}
        data-row-count={rows.length}
        onScroll={onScroll}
        onMouseLeave={() => handleHover(null)}
      >
        <div ref={measurer} className="commit-measure" aria-hidden="true">
          <span className="commit-measure-date">{formatCommitDate(WIDEST_DATE).replace(/[0-9]/g, "0")}</span>
          <span className="commit-measure-sha">{SAMPLE_SHORT_ID}</span>
          <span className="commit-measure-size">
            <span>{SAMPLE_SIZE[0]}</span>
            <span>{SAMPLE_SIZE[1]}</span>
          </span>
          <span className="commit-measure-facts">{SAMPLE_SHORT_ID}</span>
        </div>
        <div className="commit-graph-canvas-holder">
          <canvas
            ref={canvasRef}
            className="commit-graph-canvas"
            style={{ width: canvasWidth, height: size.height }}
            onMouseMove={onGraphPointerMove}
            onMouseLeave={() => setHoverCard(null)}
            onClick={onGraphClick}
            onWheel={onGraphWheel}
            onDoubleClick={(event) => {
              const row = canvasRowAt(event);
              if (row) props.onOpen(row.id);
            }}
            onContextMenu={(event) => {
              const row = canvasRowAt(event);
              if (row) handleContextMenu(row, event);
            }}
          />
          {outOfSight.left > 0 && <div className="commit-graph-fade" data-side="left" style={{ height: size.height }} aria-hidden="true" />}
          {outOfSight.right > 0 && <div className="commit-graph-fade" data-side="right" style={{ height: size.height }} aria-hidden="true" />}
        </div>
        <div className="commit-graph-rows" style={{ height: contentHeight }}>
          {rendered}
          {drag?.line && (
            <div
              className="reorder-insertion-line"
              style={{ top: drag.line.top - 1, left: 0 }}
              data-target={drag.line.target}
              data-placement={drag.line.placement}
              aria-hidden="true"
            >
              <span className="recompose-line-tag">{DROP_LINE_TAG}</span>
            </div>
          )}
          {overlayIndex >= 0 && props.rowOverlay && (
            <div
              className="commit-row-overlay"
              style={{ top: overlayIndex * COMMIT_ROW_HEIGHT, left: columns.branches + columns.graph, maxWidth: 260, height: COMMIT_ROW_HEIGHT }}
            >
              {props.rowOverlay.content}
            </div>
          )}
        </div>
        {props.loadingMore && (
          <div className="commit-graph-loading-more" style={{ top: rows.length * COMMIT_ROW_HEIGHT }}>
            Loading more commits…
          </div>
        )}
      </div>
      {cardRow && hoverCard && <CommitHoverCard row={cardRow} index={hoverCard.index} x={hoverCard.x} y={hoverCard.y} isHead={cardRow.id === headId} model={model} />}
    </div>
  );
}
