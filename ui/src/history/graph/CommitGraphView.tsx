// The history table: a lane graph column drawn on one canvas per viewport, plus the row cells.
// It draws exactly the lanes the backend computed; the only lane work done here is moving
// pinned branches to the left, opening room for the uncommitted-changes row and stash rows,
// and narrowing wide graphs while scrolling.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type MouseEvent, type ReactNode, type WheelEvent } from "react";
import type { CommitReference, HistoryCommit, StashEntry } from "../types";
import { graphBranchOrigin, hoverBranchName } from "./branchOrigin";
import { measureCells, SAMPLE_SHORT_ID, SAMPLE_SIZE, sameMeasure, UNMEASURED, type MeasuredCells } from "./cellMeasure";
import { CommitRow } from "./CommitRow";
import { CommitTableHeader } from "./CommitTableHeader";
import { lanesWidth, maxGraphScroll, renderColumns, shownColumns, type CommitTableLayout, type RenderedColumns } from "./columnLayout";
import type { WorkingTreeCounts } from "./composeRows";
import { drawGraphFrame, nodeUnderPointer } from "./drawGraph";
import { COMMIT_ROW_HEIGHT, NODE_HOVER_RADIUS } from "./graphConstants";
import { nextGraphModel, type GraphModel } from "./graphModel";
import { DARK_GRAPH_THEME, LIGHT_GRAPH_THEME, drawableColor, readGraphTheme, type GraphTheme } from "./graphTheme";
import type { HistoryRow } from "./historyRow";
import { IDENTITY_PROJECTION, lanesOutOfSight, ProjectionThrottle, viewportLaneProjection, type LaneProjection } from "./laneProjection";
import { draftShortSummary, draftSummary, formatCommitDate } from "./rowText";
import {
  clampScrollTop,
  isNearEnd,
  listContentHeight,
  renderedRange,
  rowAtPointer,
  scrollOffsetForRow,
} from "./virtualRange";
import { useReorderDrag, type GraphRecomposition } from "./reorderDrag";
import { wobbleShift } from "./recompositionScope";
import { NO_WORKTREE_MARKS, type WorktreeMarks } from "./worktreeMarks";
import { NO_COMMIT_PULL_REQUEST_MARKS, type CommitPullRequestMarks } from "../../hosting/pulls/mergedMarks";
import "./commitGraph.css";
import { shownName } from "../../common/shownNames";
import { id7 } from "../../common/shownIds";
import { DROP_LINE_TAG } from "../../recompose/recomposeTexts";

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

/** Working-tree input of the uncommitted-changes row. */
export interface GraphWorkingTree {
  /** Number of changed entries; 0 means clean (no draft row unless an optimistic commit exists). */
  changeCount: number;
  stagedFiles: number;
  unstagedFiles: number;
  /** Summed line counts; null when any entry's count is unknown. */
  stagedAdditions: number | null;
  stagedDeletions: number | null;
  unstagedAdditions: number | null;
  unstagedDeletions: number | null;
}

/** A commit being created: shown as the draft row until the history contains it. */
export interface GraphOptimisticCommit {
  subject: string;
  parentId: string | null;
  commitId: string | null;
}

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

const FIRST_PAINT_MARK = "vellumark:history-first-paint";
/** A date with the most digits the format can show, for the date column's width. */
const WIDEST_DATE = Date.UTC(2000, 11, 28, 23, 58) / 1000;

/** Grid columns of the header (the graph as one column) and of a row (badges, then drawing). */
function gridColumns(columns: RenderedColumns): { header: string; row: string } {
  const rest = shownColumns(columns.compact)
    .slice(1)
    .map((column) => (column === "details" ? `minmax(${columns.widths.details}px, 1fr)` : `${columns.widths[column]}px`))
    .join(" ");
  return { header: `${columns.widths.graph}px ${rest}`, row: `${columns.branches}px ${columns.graph}px ${rest}` };
}

function readTheme(element: Element | null): GraphTheme {
  const light = document.documentElement.getAttribute("data-theme") === "light";
  if (!element) return light ? LIGHT_GRAPH_THEME : DARK_GRAPH_THEME;
  const style = getComputedStyle(element);
  return readGraphTheme((property) => style.getPropertyValue(property), light);
}

function useThemeVersion(): number {
  const [version, setVersion] = useState(0);
  useEffect(() => {
    // Redraw two frames after the theme or the text size changes, once the new custom
    // properties apply.
    const observer = new MutationObserver(() =>
      requestAnimationFrame(() => requestAnimationFrame(() => setVersion((v) => v + 1))),
    );
    observer.observe(document.documentElement, { attributes: true, attributeFilter: ["data-theme", "class"] });
    return () => observer.disconnect();
  }, []);
  return version;
}

const NO_IDS: ReadonlySet<string> = new Set();

/** Keeps the previous object while its key is unchanged, so callers may pass fresh copies. */
function useStable<T>(value: T, key: string): T {
  const kept = useRef<{ key: string; value: T } | null>(null);
  if (kept.current === null || kept.current.key !== key) kept.current = { key, value };
  return kept.current.value;
}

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
  const [size, setSize] = useState({ width: 0, height: 0 });
  const [hoveredId, setHoveredId] = useState<string | null>(null);
  const [hoverCard, setHoverCard] = useState<{ index: number; x: number; y: number } | null>(null);
  const [projection, setProjection] = useState<LaneProjection>(IDENTITY_PROJECTION);
  const themeVersion = useThemeVersion();
  const frameRequest = useRef<number | null>(null);
  /** Rows whose node the last frame left out: they take no hover card. */
  const hiddenNodes = useRef<ReadonlySet<number>>(new Set());
  const painted = useRef(false);

  const counts: WorkingTreeCounts | null = useMemo(() => {
    if (!workingTree) return null;
    const add =
      workingTree.stagedAdditions === null || workingTree.unstagedAdditions === null
        ? null
        : workingTree.stagedAdditions + workingTree.unstagedAdditions;
    const del =
      workingTree.stagedDeletions === null || workingTree.unstagedDeletions === null
        ? null
        : workingTree.stagedDeletions + workingTree.unstagedDeletions;
    return { changeCount: workingTree.changeCount, additions: add, deletions: del };
  }, [workingTree]);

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
  // enough for their text at the current size, read from hidden samples of that text. They are
  // read again when the root's class or theme changes (text size) and once the faces load.
  const measurer = useRef<HTMLDivElement>(null);
  const [textNeeds, setTextNeeds] = useState<MeasuredCells>(UNMEASURED);
  useLayoutEffect(() => {
    const read = () => {
      if (!measurer.current) return;
      const next = measureCells(measurer.current);
      setTextNeeds((current) => (sameMeasure(current, next) ? current : next));
    };
    read();
    document.fonts?.addEventListener?.("loadingdone", read);
    return () => document.fonts?.removeEventListener?.("loadingdone", read);
  }, [themeVersion]);
  const factsWidth = textNeeds.facts;
  const headBranchName = useMemo(() => {
    const index = headId ? model.indexById.get(headId) : undefined;
    const row = index !== undefined ? rows[index] : undefined;
    return row?.refs.find((r) => r.kind === "branch" && r.local)?.name ?? null;
  }, [headId, model, rows]);
  const columns = useMemo(() => renderColumns(props.layout, size.width, textNeeds), [props.layout, size.width, textNeeds]);
  const canvasWidth = columns.graph;
  // The sideways scroll reaches every lane the rows near the viewport use.
  const graphContentWidth = Math.max(canvasWidth, lanesWidth(projection.lanes));
  const [graphScroll, setGraphScroll] = useState(0);
  const graphScrollLeft = Math.min(graphScroll, maxGraphScroll(graphContentWidth, canvasWidth));
  const outOfSight = lanesOutOfSight(projection.lanes, canvasWidth, graphScrollLeft);
  const grid = gridColumns(columns);

  // Projection: throttled, and recomputed from the latest viewport when it fires.
  const throttle = useRef<ProjectionThrottle | null>(null);
  throttle.current ??= new ProjectionThrottle(setProjection);
  useEffect(() => () => throttle.current?.dispose(), []);
  useEffect(() => {
    throttle.current!.request(() => viewportLaneProjection(model.rows, model.edges, model.boundary, range.start, range.end));
  }, [model, range.start, range.end]);

  useEffect(() => {
    const scroller = scrollerRef.current;
    if (!scroller) return;
    const observer = new ResizeObserver(() => setSize({ width: scroller.clientWidth, height: scroller.clientHeight }));
    observer.observe(scroller);
    setSize({ width: scroller.clientWidth, height: scroller.clientHeight });
    if (props.initialScrollTop) scroller.scrollTop = props.initialScrollTop;
    return () => observer.disconnect();
    // The initial offset applies once, when the list mounts.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const { onVisibleRangeChange, onNearEnd } = props;
  useEffect(() => {
    onVisibleRangeChange?.({ start: range.start, end: range.end, rowCount: rows.length });
  }, [range.start, range.end, rows.length, onVisibleRangeChange]);

  useEffect(() => {
    if (size.height > 0 && rows.length > 0 && isNearEnd(scrollTop, size.height, contentHeight)) onNearEnd();
  }, [scrollTop, size.height, contentHeight, rows.length, onNearEnd]);

  // Rows can shrink under the current offset: clamp on the next frame.
  useEffect(() => {
    const scroller = scrollerRef.current;
    if (!scroller || size.height === 0) return;
    const clamped = clampScrollTop(scroller.scrollTop, contentHeight, size.height);
    if (clamped !== scroller.scrollTop) scroller.scrollTop = clamped;
  }, [contentHeight, size.height]);

  const request = props.scrollRequest;
  useEffect(() => {
    const scroller = scrollerRef.current;
    if (!request || !scroller) return;
    const index = model.indexById.get(request.id);
    if (index === undefined) return;
    const frame = requestAnimationFrame(() => {
      scroller.scrollTop = scrollOffsetForRow(index, scroller.scrollTop, scroller.clientHeight, rows.length);
    });
    return () => cancelAnimationFrame(frame);
    // Only a new request (id, token) scrolls; rows arriving later do not re-scroll.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [request?.id, request?.token, model.indexById.has(request?.id ?? "")]);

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
  const compareSets = useMemo(() => {
    const highlighted = new Set<string>();
    const endpoints = new Set<string>();
    if (props.compare) {
      const a = model.indexById.get(props.compare.base);
      const b = model.indexById.get(props.compare.target);
      endpoints.add(props.compare.base).add(props.compare.target);
      if (a !== undefined && b !== undefined) {
        for (let i = Math.min(a, b); i <= Math.max(a, b); i += 1) highlighted.add(rows[i].id);
      } else {
        highlighted.add(props.compare.base).add(props.compare.target);
      }
    }
    return { highlighted, endpoints };
  }, [props.compare, model, rows]);

  useLayoutEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas || size.height === 0 || canvasWidth === 0) return;
    const dpr = window.devicePixelRatio || 1;
    const pixelWidth = Math.round(canvasWidth * dpr);
    const pixelHeight = Math.round(size.height * dpr);
    if (canvas.width !== pixelWidth) canvas.width = pixelWidth;
    if (canvas.height !== pixelHeight) canvas.height = pixelHeight;
    const ctx = canvas.getContext("2d");
    if (!ctx) return;
    const drawn = drawGraphFrame(ctx, {
      rows,
      labels: model.labels,
      edges: model.edges,
      start: range.start,
      end: range.end,
      scrollTop,
      viewportHeight: size.height,
      width: canvasWidth,
      devicePixelRatio: dpr,
      selectedId: props.selectedId,
      selectedIds,
      headId,
      compareHighlighted: compareSets.highlighted,
      compareEndpoints: compareSets.endpoints,
      projection,
      graphScrollLeft,
      theme,
      nodeShift,
    });
    canvas.dataset.drawnStart = String(range.start);
    canvas.dataset.graphScrollLeft = String(graphScrollLeft);
    canvas.dataset.drawnEnd = String(range.end);
    canvas.dataset.hiddenNodes = drawn.hiddenNodes.join(",");
    hiddenNodes.current = new Set(drawn.hiddenNodes);
    if (!painted.current && rows.length > 0) {
      painted.current = true;
      performance.mark(FIRST_PAINT_MARK);
    }
  }, [model, rows, range, scrollTop, size.height, canvasWidth, graphScrollLeft, props.selectedId, selectedIds, headId, compareSets, projection, theme, nodeShift]);

  const headBranch = headBranchName;

  const draftDetail =
    workingTree && !optimisticCommit
      ? draftSummary(workingTree)
      : optimisticCommit
        ? optimisticCommit.commitId
          ? "Loading commit…"
          : "Committing…"
        : undefined;
  const draftShortDetail = workingTree && !optimisticCommit ? draftShortSummary(workingTree) : undefined;

  // During a recomposition session only the movable commits take clicks and menus.
  const takesInput = useCallback((row: HistoryRow) => !recomposition || recomposition.scope.ids.has(row.id), [recomposition]);
  const handleClick = useCallback(
    (row: HistoryRow, event: MouseEvent) => {
      if (takeDragClick() || !takesInput(row)) return;
      if (row.kind === "draft" && optimisticCommit) return;
      props.onSelect(row.id, { shift: event.shiftKey, toggle: event.ctrlKey || event.metaKey });
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [props.onSelect, optimisticCommit, takeDragClick, takesInput],
  );
  const { onOpen } = props;
  const handleDoubleClick = useCallback((row: HistoryRow) => onOpen(row.id), [onOpen]);
  const { onRowContextMenu, onHover } = props;
  const handleContextMenu = useCallback(
    (row: HistoryRow, event: MouseEvent) => {
      if (!onRowContextMenu) return;
      event.preventDefault();
      if (takesInput(row)) onRowContextMenu(row.id, event.clientX, event.clientY);
    },
    [onRowContextMenu, takesInput],
  );
  const onReferenceContextMenu = props.onReferenceContextMenu;
  const handleReferenceMenu = useCallback(
    (row: HistoryRow, reference: CommitReference, event: MouseEvent) => onReferenceContextMenu?.(row.id, reference, event.clientX, event.clientY),
    [onReferenceContextMenu],
  );
  const onReferenceActivate = props.onReferenceActivate;
  const handleReferenceActivate = useCallback((row: HistoryRow, reference: CommitReference) => onReferenceActivate?.(row.id, reference), [onReferenceActivate]);
  const handleHover = useCallback(
    (row: HistoryRow | null) => {
      setHoveredId(row?.id ?? null);
      onHover?.(row?.id ?? null);
    },
    [onHover],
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
    const state = {
      selected: row.id === props.selectedId,
      inSelection: selectedIds.has(row.id),
      multiSelected: selectedIds.size > 1 && selectedIds.has(row.id),
      compareHighlight: compareSets.highlighted.has(row.id),
      compareEndpoint: compareSets.endpoints.has(row.id),
      searchMatch: props.searchMatches?.has(row.id) ?? false,
      activeSearchMatch: props.activeSearchMatch === row.id,
      pending: row.kind === "draft" && optimisticCommit !== null,
      recompose: recomposition
        ? recomposition.scope.ids.has(row.id)
          ? ("movable" as const)
          : row.id === recomposition.scope.boundary
            ? ("boundary" as const)
            : ("disabled" as const)
        : null,
      dragging: drag?.source === row.id,
    };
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
        onReferenceMenu={onReferenceContextMenu ? handleReferenceMenu : undefined}
        onReferenceActivate={onReferenceActivate ? handleReferenceActivate : undefined}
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
      {cardRow && hoverCard && <HoverCard row={cardRow} index={hoverCard.index} x={hoverCard.x} y={hoverCard.y} isHead={cardRow.id === headId} model={model} />}
    </div>
  );
}

const REDUCED_MOTION = "(prefers-reduced-motion: reduce)";
const WOBBLE_INTERVAL_MS = 35;

/** The time the wobble is drawn at, ticking while `on` unless the user asked for less motion. */
function useWobbleClock(on: boolean): number | null {
  const [time, setTime] = useState<number | null>(null);
  useEffect(() => {
    if (!on || window.matchMedia?.(REDUCED_MOTION).matches) {
      setTime(null);
      return;
    }
    const timer = window.setInterval(() => setTime(performance.now()), WOBBLE_INTERVAL_MS);
    return () => window.clearInterval(timer);
  }, [on]);
  return time;
}

const ORIGIN_NOTE = "Inferred from the current graph's first-parent ancestry; merges and rebases can change the apparent branching point.";

function HoverCard({ row, index, x, y, isHead, model }: { row: HistoryRow; index: number; x: number; y: number; isHead: boolean; model: GraphModel }) {
  const branch = hoverBranchName(row);
  const origin = useMemo(
    () => (branch === null || row.kind ? null : graphBranchOrigin(model.rows, model.labels, model.indexById, index, branch)),
    [branch, row.kind, model, index],
  );
  const below = y < (origin ? 120 : 50);
  return (
    <div className="commit-hover-card" style={{ left: Math.min(x + 12, window.innerWidth - 300), top: below ? y + 16 : y - 12 }} data-below={below ? "true" : undefined}>
      {isHead && <span className="commit-hover-head">HEAD</span>}
      {branch && <span className="commit-hover-branch">{shownName(branch)}</span>}
      {origin && (
        <span className="commit-hover-origin">
          <span>
            Branched off of {shownName(origin.branch)}
            {origin.distance === null && " (distance unavailable)"}
            {origin.distance !== null && origin.distance > 0 && <span className="commit-hover-distance">-{origin.distance}</span>}
          </span>
          <span>Branch point {id7(origin.point)}</span>
          <span className="commit-hover-note">{ORIGIN_NOTE}</span>
        </span>
      )}
      <span className="commit-hover-author">{row.authorEmail ? `${row.author} <${row.authorEmail}>` : `${row.author} email unavailable`}</span>
    </div>
  );
}
