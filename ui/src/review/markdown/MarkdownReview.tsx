// The rendered review of a Markdown file: both versions side by side ("Split"), one combined
// document ("Unified") or the new version alone ("Result"), with change marks, diagrams, zoom,
// panning, in-page links, and the diff review's line actions on the source line under the pointer.
import { useEffect, useMemo, useRef, useState, type MouseEvent as ReactMouseEvent, type PointerEvent as ReactPointerEvent, type ReactNode } from "react";
import type { FilePatch } from "../../ipc/generated/commandResults";
import type { DraftAbilities } from "../diff/DiffView";
import { panWhileDragging } from "../diff/pointerDrags";
import { followLink, scrollToAnchor, type PendingLink } from "./inPageLinks";
import { lineTarget } from "./lineTargets";
import { markdownLineActions, type LineEditing, type LineHover } from "./MarkdownLineActions";
import { ROWS_PER_CHUNK, RowChunk } from "./MarkdownRows";
import { DiagramDialog, type OpenedDiagram } from "./MermaidDiagram";
import { sourceLines } from "./pageBreakEdits";
import { renderedModel, versionsOf, type MarkdownLayout } from "./renderedModel";
import { rowsByKey } from "./shownRows";
import { useDocumentFindMarks, type DocumentFind } from "./useDocumentFindMarks";
import { useDocumentTheme } from "./useDocumentTheme";
import { useDrawnRows } from "./useDrawnRows";
import { sourceLineOf, useLineDrag } from "./useLineDrag";
import { useMarkdownZoom } from "./useMarkdownZoom";
import { usePdfExport } from "./usePdfExport";
import { SIDE_ROOM_PX } from "./zoom";
import "./markdownReview.css";

interface Props {
  patch: FilePatch;
  layout: MarkdownLayout;
  draft: DraftAbilities | null;
  /** The find bar of the review, counted and stepped through here. */
  find: DocumentFind | null;
  onMatches(count: number): void;
}

export function MarkdownReview({ patch, layout, draft, find, onMatches }: Props) {
  const theme = useDocumentTheme();
  const versions = useMemo(() => versionsOf(patch), [patch]);
  const model = useMemo(() => renderedModel(versions.old, versions.new, patch), [versions, patch]);
  const scrollRef = useRef<HTMLDivElement>(null);
  const pageRef = useRef<HTMLDivElement>(null);
  const { zoom, zoomRef, zoomBy, pageHeight, documentWidth } = useMarkdownZoom(scrollRef, pageRef, layout);
  const [hover, setHover] = useState<LineHover | null>(null);
  const [editing, setEditing] = useState<LineEditing | null>(null);
  const [diagram, setDiagram] = useState<OpenedDiagram | null>(null);
  const uncommitted = patch.commit === "working-tree" || patch.commit === "index";
  const footer = useMemo(() => ({ commit: uncommitted ? null : patch.commit, uncommitted }), [patch.commit, uncommitted]);
  const resultBlocks = useMemo(() => model.result.map((shown) => shown.block), [model]);
  const pdf = usePdfExport(patch.path, resultBlocks, footer);
  // An in-page link to a part not drawn yet: everything is drawn, then it is scrolled to.
  const [pendingLink, setPendingLink] = useState<PendingLink | null>(null);
  const shownList = layout === "split" ? model.split : layout === "unified" ? model.unified : model.result;
  const drawn = useDrawnRows(shownList.length, shownList, find !== null || pendingLink !== null);
  const complete = drawn >= shownList.length;
  const rowIndex = useMemo(() => rowsByKey(shownList), [shownList]);
  const newLines = useMemo(() => sourceLines(versions.new), [versions]);
  const lineDrag = useLineDrag(scrollRef, (from, target, placement) => {
    if (!draft) return;
    const onto = lineTarget(patch.lines, "new", target, { staged: draft.file.staged, untracked: draft.untracked, conflicted: draft.conflicted }).editable;
    if (onto) void draft.actions.move(draft.file, from, onto, placement);
  });

  const findCounts = useDocumentFindMarks(scrollRef, find, onMatches, { model, layout, complete });

  const onClick = (event: ReactMouseEvent<HTMLDivElement>) => followLink(event, complete, setPendingLink);

  useEffect(() => {
    const root = scrollRef.current;
    if (!pendingLink || !complete || !root) return;
    scrollToAnchor(root, pendingLink.anchor, pendingLink.side);
    setPendingLink(null);
  }, [pendingLink, complete]);

  // The source line under the pointer: a list item, table row or code line by its own line,
  // anything else by its block's first line.
  const onMouseOver = (event: ReactMouseEvent<HTMLDivElement>) => {
    const target = event.target as Element;
    if (target.closest(".md-line-actions") || lineDrag.drag) return;
    const found = sourceLineOf(target);
    if (!found || editing) return;
    const { block, element, line } = found;
    const top = element ? (element.getBoundingClientRect().top - block.getBoundingClientRect().top) / zoomRef.current : 0;
    const next: LineHover = { key: block.dataset.key ?? "", side: block.dataset.side === "old" ? "old" : "new", line, top };
    if (!hover || hover.key !== next.key || hover.line !== next.line || Math.abs(hover.top - next.top) > 1) setHover(next);
  };

  // The middle button, or the left one while zoomed in, pans, except over links, controls,
  // diagrams and the blocks' text.
  const onPointerDown = (event: ReactPointerEvent<HTMLDivElement>) => {
    const element = scrollRef.current;
    const target = event.target as Element;
    const panning = event.button === 1 || (event.button === 0 && zoom > 1);
    if (!element || !panning || target.closest(event.button === 1 ? "a, button, input, .md-diagram" : "a, button, input, .md-diagram, .md-block-body")) return;
    event.preventDefault();
    panWhileDragging(element, event);
  };

  const hoverActions = markdownLineActions({ draft, hover, lines: patch.lines, shownList, rowIndex, newLines, editing, setEditing, startDrag: lineDrag.start });

  // The drawn rows in chunks that are drawn again only when something of theirs changes: the
  // block under the pointer, the find counts, or more rows.
  const hoverRow = hover ? rowIndex.get(hover.key) : undefined;
  const chunks: ReactNode[] = [];
  for (let start = 0; start < drawn; start += ROWS_PER_CHUNK) {
    const end = Math.min(drawn, start + ROWS_PER_CHUNK);
    const hovered = hover !== null && hoverRow !== undefined && hoverRow >= start && hoverRow < end;
    chunks.push(
      <RowChunk key={start} list={shownList} start={start} end={end} theme={theme} onOpenDiagram={setDiagram} hoverKey={hovered ? hover.key : null} actions={hovered ? hoverActions : null} findCounts={findCounts} />,
    );
  }
  const body = layout === "split" ? chunks : <div className="md-column">{chunks}</div>;

  return (
    <div className={`md-review md-theme-${theme}`}>
      <div className="md-review-bar">
        {patch.contentTruncated && <span className="md-review-note">Review preview is limited to the first 512 KiB of each file.</span>}
        {pdf.state.progress && <span className="md-review-note" role="status">{pdf.state.progress}</span>}
        {pdf.state.error && (
          <span className="md-review-error" role="alert">
            {pdf.state.error}
          </span>
        )}
        <span className="md-zoom" role="group" aria-label="Zoom">
          <button type="button" aria-label="Zoom out" title="Zoom out" onClick={() => zoomBy(1 / 1.25)}>
            −
          </button>
          <span className="md-zoom-value">{Math.round(zoom * 100)}%</span>
          <button type="button" aria-label="Zoom in" title="Zoom in" onClick={() => zoomBy(1.25)}>
            +
          </button>
        </span>
        <button type="button" className="md-export" disabled={pdf.state.running} onClick={() => void pdf.start()}>
          Export rendered Markdown as A4 PDF
        </button>
      </div>
      <div className="md-scroll" ref={scrollRef} onClick={onClick} onMouseOver={onMouseOver} onPointerDown={onPointerDown} onMouseLeave={() => !editing && setHover(null)}>
        <div className="md-zoom-box" style={{ width: documentWidth * zoom, height: pageHeight * zoom }}>
        <div ref={pageRef} className={`md-document md-layout-${layout}`} style={{ width: documentWidth, padding: `24px ${SIDE_ROOM_PX}px`, transform: `scale(${zoom})` }} data-layout={layout}>
          {layout === "split" && (
            <div className="md-row md-row-heads">
              <div className="md-side-head">Before</div>
              <div className="md-side-head">After</div>
            </div>
          )}
          {body}
        </div>
        </div>
      </div>
      {diagram && <DiagramDialog opened={diagram} onClose={() => setDiagram(null)} />}
      {lineDrag.drag && (
        <div className="diff-drag-preview" style={{ left: lineDrag.drag.x + 14, top: lineDrag.drag.y + 10 }}>
          {lineDrag.drag.from.text || " "}
        </div>
      )}
      {lineDrag.drag?.mark && <div className="md-drop-mark" style={{ top: lineDrag.drag.mark.top - 1, left: lineDrag.drag.mark.left, width: lineDrag.drag.mark.width }} />}
    </div>
  );
}
