// The rendered review of a Markdown file: both versions side by side ("Split"), one combined
// document ("Unified") or the new version alone ("Result"), with change marks, diagrams, zoom,
// panning, in-page links, and the diff review's line actions on the source line under the pointer.
import { memo, useEffect, useLayoutEffect, useMemo, useRef, useState, type MouseEvent as ReactMouseEvent, type PointerEvent as ReactPointerEvent, type ReactNode } from "react";
import { openExternalUrl } from "../../ipc";
import type { FilePatch } from "../../ipc/generated/commandResults";
import type { DraftAbilities } from "../diff/DiffView";
import { countsPerBlock, findInBlocks, textRange } from "./documentFind";
import { savedText } from "../diff/lineEditing";
import { panWhileDragging } from "../diff/pointerDrags";
import { ACTION_TEXT, lineTarget } from "./lineTargets";
import { insertPageBreakSteps, removePageBreakSteps, sourceLines, type PageBreakStep } from "./pageBreakEdits";
import { counterpartLabel, diagramCounterpart } from "./diagramCounterpart";
import { DiagramDialog, MermaidDiagram, type OpenedDiagram } from "./MermaidDiagram";
import type { DiagramTheme } from "./mermaidRenderer";
import { renderedModel, versionsOf, type MarkdownLayout, type ShownBlock, type ShownSplitRow } from "./renderedModel";
import { useDocumentTheme } from "./useDocumentTheme";
import { useDrawnRows } from "./useDrawnRows";
import { sourceLineOf, useLineDrag } from "./useLineDrag";
import { usePdfExport } from "./usePdfExport";
import { clampZoom, documentWidthFor, fittedZoom, scrollAround, SIDE_ROOM_PX, wheelPixels, wheelZoom } from "./zoom";
import "./markdownReview.css";

/** Width of one rendered page, and the room on each side of the document. */

interface Props {
  patch: FilePatch;
  layout: MarkdownLayout;
  draft: DraftAbilities | null;
  /** The find bar of the review, counted and stepped through here. */
  find: { query: string; matchCase: boolean; active: number } | null;
  onMatches(count: number): void;
}

interface Hover {
  key: string;
  side: "old" | "new";
  line: number;
  top: number;
}

export function MarkdownReview({ patch, layout, draft, find, onMatches }: Props) {
  const theme = useDocumentTheme();
  const versions = useMemo(() => versionsOf(patch), [patch]);
  const model = useMemo(() => renderedModel(versions.old, versions.new, patch), [versions, patch]);
  const scrollRef = useRef<HTMLDivElement>(null);
  const pageRef = useRef<HTMLDivElement>(null);
  const [pageHeight, setPageHeight] = useState(0);
  const [viewportWidth, setViewportWidth] = useState(0);
  const documentWidth = documentWidthFor(layout, viewportWidth);
  const [zoom, setZoom] = useState(1);
  const zoomRef = useRef(zoom);
  zoomRef.current = zoom;
  // Zooming by hand stops the fitting until the file, mode or layout changes (a new mount).
  const manual = useRef(false);
  const [hover, setHover] = useState<Hover | null>(null);
  const [editing, setEditing] = useState<{ key: string; line: number; text: string } | null>(null);
  const [diagram, setDiagram] = useState<OpenedDiagram | null>(null);
  const uncommitted = patch.commit === "working-tree" || patch.commit === "index";
  const footer = useMemo(() => ({ commit: uncommitted ? null : patch.commit, uncommitted }), [patch.commit, uncommitted]);
  const resultBlocks = useMemo(() => model.result.map((shown) => shown.block), [model]);
  const pdf = usePdfExport(patch.path, resultBlocks, footer);
  const [findCounts, setFindCounts] = useState<ReadonlyMap<string, number>>(new Map());
  // An in-page link to a part not drawn yet: everything is drawn, then it is scrolled to.
  const [pendingLink, setPendingLink] = useState<{ anchor: string; side: string } | null>(null);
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

  // Find: matches counted per block in document order; the active one is selected and shown.
  useEffect(() => {
    const root = scrollRef.current;
    if (!root) return;
    const bodies = [...root.querySelectorAll<HTMLElement>(".md-block-body")];
    const matches = find ? findInBlocks(bodies.map((body) => body.textContent ?? ""), find.query, find.matchCase) : [];
    onMatches(matches.length);
    const counts = countsPerBlock(matches, bodies.length);
    const found = new Map(bodies.flatMap((body, position) => (counts[position] > 0 ? [[body.parentElement?.dataset.key ?? "", counts[position]] as const] : [])));
    setFindCounts((current) => (current.size === 0 && found.size === 0 ? current : found));
    if (!find || matches.length === 0) return;
    const active = matches[((find.active % matches.length) + matches.length) % matches.length];
    const range = textRange(bodies[active.block], active.start, active.end);
    if (!range) return;
    // The element holding the match is outlined; a selection would take the focus from the find bar.
    const holder = range.startContainer.parentElement;
    holder?.classList.add("md-find-active");
    holder?.scrollIntoView({ block: "center" });
    return () => holder?.classList.remove("md-find-active");
  }, [find, model, layout, onMatches, complete]);

  useLayoutEffect(() => {
    const element = scrollRef.current;
    if (!element || layout !== "split") return;
    const fit = () => {
      const width = element.clientWidth;
      setViewportWidth(width);
      const fitted = fittedZoom(width, documentWidthFor(layout, width));
      if (!manual.current) setZoom((current) => (Math.abs(current - fitted) < 0.005 ? current : fitted));
    };
    fit();
    const observer = new ResizeObserver(fit);
    observer.observe(element);
    return () => observer.disconnect();
  }, [layout]);

  // The page is scaled by a transform, so its box is sized by hand to keep the scroll range right.
  useLayoutEffect(() => {
    const element = pageRef.current;
    if (!element) return;
    const measure = () => setPageHeight(element.offsetHeight);
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  // Ctrl or Cmd with the wheel zooms around the pointer; a passive listener could not stop the scroll.
  useEffect(() => {
    const element = scrollRef.current;
    if (!element) return;
    const onWheel = (event: WheelEvent) => {
      if (!event.ctrlKey && !event.metaKey) return;
      event.preventDefault();
      manual.current = true;
      const from = zoomRef.current;
      const to = wheelZoom(from, wheelPixels(event.deltaY, event.deltaMode, window.innerHeight), event.ctrlKey && !event.metaKey);
      const box = element.getBoundingClientRect();
      const left = scrollAround(element.scrollLeft, event.clientX - box.left, from, to);
      const top = scrollAround(element.scrollTop, event.clientY - box.top, from, to);
      setZoom(to);
      requestAnimationFrame(() => element.scrollTo({ left, top }));
    };
    element.addEventListener("wheel", onWheel, { passive: false });
    return () => element.removeEventListener("wheel", onWheel);
  }, []);

  const zoomBy = (factor: number) => {
    manual.current = true;
    setZoom((current) => clampZoom(current * factor));
  };

  // Web links open in the system browser, "#anchor" scrolls inside the document, others do nothing.
  const onClick = (event: ReactMouseEvent<HTMLDivElement>) => {
    const link = (event.target as Element).closest("a");
    if (!link || !event.currentTarget.contains(link)) return;
    event.preventDefault();
    const href = link.getAttribute("href") ?? "";
    if (/^https?:\/\//i.test(href)) void openExternalUrl(href).catch(() => undefined);
    else if (href.startsWith("#") && href.length > 1) {
      const anchor = decodeURIComponent(href.slice(1));
      const side = link.closest<HTMLElement>(".md-block")?.dataset.side ?? "new";
      if (!scrollToAnchor(event.currentTarget, anchor, side) && !complete) setPendingLink({ anchor, side });
    }
  };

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
    const next: Hover = { key: block.dataset.key ?? "", side: block.dataset.side === "old" ? "old" : "new", line, top };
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

  // Page breaks go in and out as line edits of the new version, one after another.
  const runSteps = async (steps: readonly PageBreakStep[]) => {
    if (!draft) return;
    for (const step of steps) {
      const line = { index: -1, kind: step.line.kind, text: step.line.text, newLine: step.line.newLine };
      const done =
        step.action === "split"
          ? await draft.actions.split(draft.file, line, step.left, step.right)
          : step.action === "mergeWithPrevious"
            ? await draft.actions.mergeWithPrevious(draft.file, line, step.newContent)
            : await draft.actions.mergeWithNext(draft.file, line, step.newContent);
      if (!done) return;
    }
  };

  // The line actions of the block under the pointer.
  const lineActions = (): ReactNode => {
    if (!draft || !hover) return null;
    const abilities = { staged: draft.file.staged, untracked: draft.untracked, conflicted: draft.conflicted };
    const target = lineTarget(patch.lines, hover.side, hover.line, abilities);
    const editable = target.editable;
    const canEdit = editable !== null && hover.side === "new";
    const hoveredRow = hover.side === "new" ? rowIndex.get(hover.key) : undefined;
    const block = hoveredRow === undefined ? null : blockOfKey(shownList[hoveredRow], hover.key);
    const kindOf = (line: number) => lineTarget(patch.lines, "new", line, abilities).editable?.kind ?? null;
    const pageBreak = block && canEdit ? (block.pageBreak ? removePageBreakSteps(newLines, kindOf, block.startLine) : insertPageBreakSteps(newLines, kindOf, block.endLine)) : null;
    if (target.actions.length === 0 && !canEdit) return null;
    if (editing && editing.key === hover.key && editable) {
      return (
        <div className="md-line-actions editing" style={{ top: hover.top }}>
          <input
            aria-label={`Edit line ${editing.line}`}
            autoFocus
            value={editing.text}
            spellCheck={false}
            onChange={(event) => setEditing({ ...editing, text: event.target.value.replace(/[\r\n]/g, "") })}
            onKeyDown={(event) => {
              if (event.key === "Escape") {
                event.preventDefault();
                event.stopPropagation();
                setEditing(null);
              } else if (event.key === "Enter") {
                event.preventDefault();
                event.stopPropagation();
                const text = savedText(editing.text);
                setEditing(null);
                if (text !== editable.text) void draft.actions.edit(draft.file, editable, text);
              }
            }}
            onBlur={() => setEditing(null)}
          />
        </div>
      );
    }
    return (
      <div className="md-line-actions" style={{ top: hover.top }} role="toolbar" aria-label={`Line ${hover.line}`}>
        {target.line &&
          target.actions.map((action) => (
            <button key={action} type="button" title={ACTION_TEXT[action]} aria-label={ACTION_TEXT[action]} disabled={draft.pending} onClick={() => target.line && void draft.actions.line(draft.file, target.line, action)}>
              {action === "stage" ? "+" : "−"}
            </button>
          ))}
        {canEdit && (
          <button type="button" title="Edit markdown source line" aria-label="Edit markdown source line" disabled={draft.pending} onClick={() => setEditing({ key: hover.key, line: hover.line, text: editable.text })}>
            ✎
          </button>
        )}
        {pageBreak && block && (
          <button
            type="button"
            title={block.pageBreak ? "Remove this page break" : "Insert page break after this block"}
            aria-label={block.pageBreak ? "Remove this page break" : "Insert page break after this block"}
            disabled={draft.pending}
            onClick={() => void runSteps(pageBreak)}
          >
            {block.pageBreak ? "⨯" : "↧"}
          </button>
        )}
        {canEdit && !draft.pending && (
          <span className="md-drag-handle" role="button" tabIndex={-1} title="Drag line" aria-label={`Move line ${hover.line}`} onPointerDown={(event) => lineDrag.start(event, editable)}>
            ⋮
          </span>
        )}
      </div>
    );
  };
  const hoverActions = lineActions();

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

/** Scrolls to the heading of an in-page link, on the link's side first; false when it is not drawn. */
function scrollToAnchor(root: Element, anchor: string, side: string): boolean {
  const selector = `[data-anchor="${CSS.escape(anchor)}"]`;
  const found = root.querySelector(`.md-block[data-side="${side}"] ${selector}`) ?? root.querySelector(selector);
  found?.scrollIntoView({ block: "start" });
  return found !== null;
}

const ROWS_PER_CHUNK = 100;

type ShownRow = ShownSplitRow | ShownBlock;

/** The block of a row that a shown key stands for. */
function blockOfKey(row: ShownRow, key: string): ShownBlock["block"] | null {
  if ("block" in row) return row.key === key ? row.block : null;
  return [row.left, row.right].find((side) => side?.key === key)?.block ?? null;
}

/** Where each block's row lies in the list. */
function rowsByKey(list: readonly ShownRow[]): Map<string, number> {
  const rows = new Map<string, number>();
  list.forEach((row, position) => {
    if ("block" in row) rows.set(row.key, position);
    else for (const side of [row.left, row.right]) if (side) rows.set(side.key, position);
  });
  return rows;
}

interface RowChunkProps {
  list: readonly ShownRow[];
  start: number;
  end: number;
  theme: DiagramTheme;
  onOpenDiagram(opened: OpenedDiagram): void;
  /** The block under the pointer when this chunk holds it, with its line actions. */
  hoverKey: string | null;
  actions: ReactNode;
  findCounts: ReadonlyMap<string, number>;
}

const RowChunk = memo(function RowChunk({ list, start, end, theme, onOpenDiagram, hoverKey, actions, findCounts }: RowChunkProps) {
  const blockView = (shown: ShownBlock | null, placeholderKey: string, row: ShownSplitRow | null): ReactNode => {
    if (!shown) return <div key={placeholderKey} className="md-block md-empty" aria-hidden="true" />;
    const counterpart = row ? diagramCounterpart(row, shown.side) : null;
    return (
      <BlockView
        key={shown.key}
        shown={shown}
        theme={theme}
        onOpenDiagram={onOpenDiagram}
        counterpartSource={counterpart?.source ?? null}
        actions={shown.key === hoverKey ? actions : null}
        findCount={findCounts.get(shown.key)}
      />
    );
  };
  return list.slice(start, end).map((row) =>
    "block" in row ? (
      blockView(row, row.key, null)
    ) : (
      <div key={row.key} className={hoverKey !== null && (row.left?.key === hoverKey || row.right?.key === hoverKey) ? "md-row md-row-hovered" : "md-row"}>
        {blockView(row.left, `${row.key}:left`, row)}
        {blockView(row.right, `${row.key}:right`, row)}
      </div>
    ),
  );
});

interface BlockViewProps {
  shown: ShownBlock;
  theme: DiagramTheme;
  onOpenDiagram(opened: OpenedDiagram): void;
  /** The other side's text of a changed diagram in the split layout. */
  counterpartSource: string | null;
  actions: ReactNode;
  findCount: number | undefined;
}

// Drawn again only when its own props change: a long document grows by rows each frame, and the
// rows drawn before stay as they are.
const BlockView = memo(function BlockView({ shown, theme, onOpenDiagram, counterpartSource, actions, findCount }: BlockViewProps) {
  const { block } = shown;
  const openDiagram = (image: SVGSVGElement) =>
    onOpenDiagram({ image, theme, counterpart: counterpartSource === null ? null : { source: counterpartSource, label: counterpartLabel(shown.side) } });
  return (
    <div className={`md-block md-${shown.tone} md-kind-${block.kind}`} data-key={shown.key} data-side={shown.side} data-start-line={block.startLine} data-block-id={block.id}>
      {block.mermaidSource !== null ? (
        <MermaidDiagram source={block.mermaidSource} theme={theme} onOpen={openDiagram} />
      ) : (
        <div className="md-block-body" dangerouslySetInnerHTML={{ __html: shown.html }} />
      )}
      {actions}
      {findCount !== undefined && (
        <span className="md-find-count" title="Matches in this block">
          {findCount}
        </span>
      )}
    </div>
  );
});
