// The patch of the open file as rows: unified or split, hunks with adjustable context or the
// whole file, word highlights, find matches, the blame column and the minimap; only the rows in
// view are in the page. Git's file header becomes a file bar, and hunk headers count the lines
// shown. For uncommitted changes the hunk and line actions, in-place line editing and dragging
// a line.
import { useEffect, useMemo, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import type { BlameLine, FilePatch, PatchLine } from "../../ipc/generated/commandResults";
import { visibleLineIndexes } from "../patchPresentation";
import type { DiffDisplayMode, DiffViewMode } from "../reviewDiffStore";
import { caretFromPointer } from "./caretFromPointer";
import type { DiffActions, DiffFile } from "./diffActions";
import { BlameCell, DragHandle, HunkTools, LineActions, LineEditor, Marked } from "./DiffCells";
import { findMatches, type FindMatch } from "./diffFind";
import { DiffMinimap } from "./DiffMinimap";
import { hunkOrdinals, linesNear, modifiedPartners, nearestEditable, rowOfNewSide, textOf } from "./diffRowLookups";
import { splitRows, unifiedRows, type DiffRow } from "./diffRows";
import { lineHighlights, type Range } from "./inlineHighlights";
import { editableLines } from "./lineEditing";
import { fileBarOf, modeName, shownHunkHeader } from "./patchHeader";
import { useDiffLineDrag } from "./useDiffLineDrag";
import { useDiffLineEditing } from "./useDiffLineEditing";
import { ROW_PX, scrollToRow, useDiffScrolling, useViewportHeight } from "./useDiffScrolling";

export { ROW_PX } from "./useDiffScrolling";

const OVERSCAN_ROWS = 20;

export interface DraftAbilities {
  file: DiffFile;
  untracked: boolean;
  conflicted: boolean;
  pending: boolean;
  actions: DiffActions;
}

export interface BlameColumn {
  /** The blame of a row's line, "uncommitted" for a new line, undefined while unknown. */
  entryOf(line: PatchLine): BlameLine | "uncommitted" | undefined;
  onVisible(lines: readonly PatchLine[]): void;
  /** A click on the blame of `line`, with the diff scrolled to `scrollTop`. */
  open(entry: BlameLine, line: PatchLine, scrollTop: number): void;
}

interface Props {
  patch: FilePatch;
  viewMode: DiffViewMode;
  displayMode: DiffDisplayMode;
  extraContext: ReadonlyMap<number, number>;
  onContext(hunk: number, more: boolean): void;
  /** The text sought; `active` is the match to bring into view, null for none in this file. */
  find: { query: string; matchCase: boolean; active: number | null } | null;
  onMatches(count: number): void;
  blame: BlameColumn | null;
  draft: DraftAbilities | null;
  onHunkCount(count: number): void;
  hunkRequest: { hunk: number; serial: number } | null;
  /** A patch line to bring to a third of the height and briefly highlight. */
  lineRequest?: { index: number; serial: number } | null;
  /** A scroll offset to restore. */
  scrollRequest?: { top: number; serial: number } | null;
}

export function DiffView(props: Props) {
  const { patch, viewMode, displayMode, extraContext, draft, blame, find } = props;
  const lines = patch.lines;
  const scrollRef = useRef<HTMLDivElement>(null);
  const [scrollTop, setScrollTop] = useState(0);

  // Git's header lines are summed up by the file bar rather than drawn as rows.
  const shown = useMemo(() => visibleLineIndexes(lines, 3, extraContext, displayMode === "full").filter((index) => lines[index].kind !== "metadata"), [lines, extraContext, displayMode]);
  const shownSet = useMemo(() => new Set(shown), [shown]);
  const fileBar = useMemo(() => fileBarOf(lines, patch.path, patch.oldPath), [lines, patch.path, patch.oldPath]);
  const split = viewMode === "split";
  const rows = useMemo(() => (split ? splitRows(lines, shown) : unifiedRows(lines, shown)), [lines, shown, split]);
  const pairs = useMemo(() => modifiedPartners(lines, shown), [lines, shown]);
  // Highlights are worked out for the rows drawn only, and kept while the pairs stay.
  const highlightCache = useMemo(() => ({ pairs, ranges: new Map<number, Range[]>() }), [pairs]).ranges;
  const highlightsOf = (index: number): Range[] => {
    const partner = pairs.get(index);
    if (partner === undefined) return [];
    const known = highlightCache.get(index);
    if (known) return known;
    const [deletion, addition] = lines[index].kind === "deletion" ? [index, partner] : [partner, index];
    const found = lineHighlights(textOf(lines[deletion]), textOf(lines[addition]));
    highlightCache.set(deletion, found.deletion);
    highlightCache.set(addition, found.addition);
    return highlightCache.get(index) ?? [];
  };
  const editable = useMemo(() => (draft && !draft.conflicted && !draft.file.staged ? editableLines(lines, shown) : []), [draft, lines, shown]);
  const editableByIndex = useMemo(() => new Map(editable.map((line, position) => [line.index, position])), [editable]);
  const headers = useMemo(() => hunkOrdinals(lines, shown), [lines, shown]);
  // The hunk each header row stands for, counted over all hunks of the patch.
  const hunkOrdinal = useMemo(() => hunkOrdinals(lines, lines.keys()), [lines]);

  const matches = useMemo<FindMatch[]>(() => (find ? findMatches(lines, rows, find.query, find.matchCase) : []), [find, lines, rows]);
  const { onMatches, onHunkCount } = props;
  useEffect(() => onMatches(matches.length), [matches.length, onMatches]);
  useEffect(() => onHunkCount(headers.size), [headers.size, onHunkCount]);
  const activeMatch = find && find.active !== null && matches.length > 0 ? matches[((find.active % matches.length) + matches.length) % matches.length] : null;

  const flashed = useDiffScrolling(scrollRef, {
    patch,
    displayMode,
    rows,
    headers,
    activeMatch,
    hunkRequest: props.hunkRequest,
    lineRequest: props.lineRequest,
    scrollRequest: props.scrollRequest,
  });

  const height = useViewportHeight(scrollRef);

  // Rows are placed absolutely, so the canvas is made as wide as the longest shown line.
  const widest = useMemo(() => shown.reduce((most, index) => Math.max(most, lines[index].content.length), 0), [lines, shown]);
  const first = Math.max(0, Math.floor(scrollTop / ROW_PX) - OVERSCAN_ROWS);
  const last = Math.min(rows.length, Math.ceil((scrollTop + height) / ROW_PX) + OVERSCAN_ROWS);
  const visible = rows.slice(first, last);

  // Blame for the rows in view; the column asks for what it lacks.
  useEffect(() => {
    if (blame) blame.onVisible(linesNear(rows, lines, first, last));
  }, [blame, rows, lines, first, last]);

  const { editing, startEdit, finishEdit, editorKey } = useDiffLineEditing(scrollRef, draft, lines, editable, editableByIndex, patch.path);
  const { drag, startDrag } = useDiffLineDrag(scrollRef, draft, editable);

  // The line command: ":" and digits, Enter jumps to the nearest editable line to that number.
  const [command, setCommand] = useState<string | null>(null);
  const [commandTarget, setCommandTarget] = useState<number | null>(null);
  const [pulse, setPulse] = useState(0);
  useEffect(() => {
    setCommand(null);
    setCommandTarget(null);
  }, [patch.path, draft?.file.staged]);
  useEffect(() => {
    // The diff takes the keys once it shows, unless something inside the overlay has them.
    const element = scrollRef.current;
    if (element && (document.activeElement === null || document.activeElement === element.closest(".review-overlay"))) element.focus({ preventScroll: true });
  }, [patch.path]);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.target !== event.currentTarget || event.ctrlKey || event.metaKey || event.altKey) return;
    const element = event.currentTarget;
    const consume = () => {
      event.preventDefault();
      event.stopPropagation();
    };
    if (command !== null) {
      consume();
      if (/^[0-9]$/.test(event.key)) setCommand(command + event.key);
      else if (event.key === "Backspace") setCommand(command.slice(0, -1));
      else if (event.key === "Escape" || event.key === "q") setCommand(null);
      else if (event.key === "Enter") {
        setCommand(null);
        const wanted = Number(command);
        const nearest = nearestEditable(editable, wanted);
        if (command === "" || nearest === null) {
          setPulse((count) => count + 1);
          return;
        }
        setCommandTarget(nearest.index);
        const row = rowOfNewSide(rows, nearest.index);
        if (row >= 0) scrollToRow(scrollRef.current, row, "centre");
      }
      return;
    }
    if (event.key === ":") {
      consume();
      setCommand("");
    } else if (event.key === "i" && commandTarget !== null) {
      const target = editable.find((line) => line.index === commandTarget);
      if (!target) return;
      consume();
      startEdit(target, target.text.length);
    } else if (event.key === "ArrowDown" || event.key === "ArrowUp" || event.key === " ") {
      consume();
      const down = event.key === "ArrowDown" || (event.key === " " && !event.shiftKey);
      const step = event.key === " " ? Math.max(120, 0.8 * element.clientHeight) : 44;
      const end = down ? element.scrollTop + element.clientHeight >= element.scrollHeight - 1 : element.scrollTop <= 0;
      if (end) setPulse((count) => count + 1);
      else element.scrollBy({ top: down ? step : -step, behavior: "smooth" });
    }
  };

  const blameCell = (line: PatchLine | null): ReactNode => (blame ? <BlameCell blame={blame} line={line} scrollTop={() => scrollRef.current?.scrollTop ?? 0} /> : null);
  const dragHandle = (line: PatchLine, index: number): ReactNode => {
    const position = editableByIndex.get(index);
    return <DragHandle line={line} target={position === undefined ? undefined : editable[position]} onStart={startDrag} />;
  };

  const codeCell = (index: number, side: "left" | "right" | "both", rowIndex: number): ReactNode => {
    const line = lines[index];
    const position = editableByIndex.get(index);
    const target = position === undefined ? undefined : editable[position];
    const shownText = split ? textOf(line) : line.content;
    const prefix = shownText.length - textOf(line).length;
    const findRanges = find && matches.length > 0 ? matches.filter((match) => match.row === rowIndex && (match.side === side || side === "both" || match.side === "both")) : [];
    if (editing && target && editing.index === index && side !== "left") {
      return (
        <span className="patch-code editing">
          <LineEditor line={target} caret={editing.caret} onKey={(event, edited) => void editorKey(event, edited)} onLeave={(text) => void finishEdit(target, text)} />
        </span>
      );
    }
    const content =
      findRanges.length > 0 ? (
        <Marked
          text={shownText}
          ranges={findRanges.map((match) => ({ start: match.start + (split ? 0 : prefix), end: match.end + (split ? 0 : prefix) }))}
          className={findRanges.some((match) => match === activeMatch) ? "find-match active" : "find-match"}
        />
      ) : (
        <Marked text={shownText} ranges={highlightsOf(index).map((range) => ({ start: range.start + prefix, end: range.end + prefix }))} className="word-change" />
      );
    // No edit hint while a line is dragged: its tooltip would pop up over the dropped line.
    return (
      <span
        className={`patch-code ${line.kind}-side`}
        title={target && !drag ? "Double-click to edit line" : undefined}
        onDoubleClick={target ? (event) => startEdit(target, caretFromPointer(event, target.text)) : undefined}
      >
        {content}
      </span>
    );
  };

  const hunkHeader = (index: number): ReactNode => {
    const hunk = hunkOrdinal.get(index) ?? 0;
    return <HunkTools lines={lines} hunk={hunk} extra={extraContext.get(hunk) ?? 0} displayMode={displayMode} draft={draft} onContext={props.onContext} />;
  };

  const renderRow = (row: DiffRow, rowIndex: number): ReactNode => {
    const key = rowIndex;
    const top = rowIndex * ROW_PX;
    const style = { transform: `translateY(${top}px)` };
    if (row.kind === "wide") {
      const line = lines[row.index];
      return (
        <div key={key} className={`patch-line ${line.kind}`} style={style} data-index={row.index}>
          {blame && <span className="patch-blame" />}
          <span className="patch-number" />
          <span className="patch-number" />
          <span className="patch-gutter" />
          <span className="patch-code wide">
            <span className="diff-hunk-text">{line.kind === "hunk" ? shownHunkHeader(lines, row.index, shownSet) : line.content}</span>
            {line.kind === "hunk" && hunkHeader(row.index)}
          </span>
        </div>
      );
    }
    if (row.kind === "line") {
      const line = lines[row.index];
      const dropping = drag && drag.target !== null && line.newLine === drag.target ? ` drop-${drag.placement}` : "";
      return (
        <div
          key={key}
          className={`patch-line ${line.kind}${pairs.has(row.index) ? " modified" : ""}${dropping}${drag?.from.index === row.index ? " dragging" : ""}${commandTarget === row.index ? " command-target" : ""}${flashed === row.index ? " comment-target" : ""}`}
          style={style}
          data-index={row.index}
          data-new-line={line.newLine ?? undefined}
        >
          {blame && <span className="patch-blame">{blameCell(line)}</span>}
          <span className="patch-number">{line.oldLine ?? ""}</span>
          <span className="patch-number">{line.newLine ?? ""}</span>
          <span className="patch-gutter">
            <LineActions draft={draft} line={line} />
            {dragHandle(line, row.index)}
          </span>
          {codeCell(row.index, "both", rowIndex)}
        </div>
      );
    }
    const left = row.left === null ? null : lines[row.left];
    const right = row.right === null ? null : lines[row.right];
    const rightLine = right ?? left;
    const dropping = drag && drag.target !== null && right?.newLine === drag.target ? ` drop-${drag.placement}` : "";
    return (
      <div key={key} className={`patch-line pair${dropping}${flashed !== null && (row.left === flashed || row.right === flashed) ? " comment-target" : ""}`} style={style} data-index={row.right ?? row.left ?? undefined} data-new-line={right?.newLine ?? undefined}>
        {blame && <span className="patch-blame">{blameCell(rightLine)}</span>}
        <span className="patch-number">{left?.oldLine ?? ""}</span>
        {left ? codeCell(row.left as number, "left", rowIndex) : <span className="patch-code empty" />}
        <span className="patch-number">{right?.newLine ?? ""}</span>
        <span className="patch-gutter">
          {left && left.kind === "deletion" && <LineActions draft={draft} line={left} />}
          {right && <LineActions draft={draft} line={right} />}
          {right && dragHandle(right, row.right as number)}
        </span>
        {right ? codeCell(row.right as number, "right", rowIndex) : <span className="patch-code empty" />}
      </div>
    );
  };

  return (
    <div className="diff-frame">
      {fileBar && (
        <div className="diff-file-bar">
          <span className={`diff-file-badge ${fileBar.change.toLowerCase()}`}>{fileBar.change}</span>
          {fileBar.fromPath !== null && <span className="diff-file-from">from {fileBar.fromPath}</span>}
          {fileBar.modeChange ? (
            <span className="diff-file-mode" title={`${fileBar.modeChange.from} → ${fileBar.modeChange.to}`}>
              {modeName(fileBar.modeChange.from)} → {modeName(fileBar.modeChange.to)}
            </span>
          ) : (
            fileBar.mode !== null && (
              <span className="diff-file-mode" title={fileBar.mode}>
                {modeName(fileBar.mode)}
              </span>
            )
          )}
        </div>
      )}
      <div className="diff-area">
        <div
          className={`diff-scroll${split ? " split" : " unified"}${blame ? " with-blame" : ""}`}
          ref={scrollRef}
          tabIndex={-1}
          onKeyDown={onKeyDown}
          data-pulse={pulse}
          onScroll={(event) => setScrollTop(event.currentTarget.scrollTop)}
          data-rows={rows.length}
        >
          <div className="diff-canvas" style={{ height: rows.length * ROW_PX, minWidth: split ? `calc(${widest * 2}ch + 260px)` : `calc(${widest}ch + 200px)` }}>
            <div className={`patch-lines${split ? " split" : ""}`}>{visible.map((row, offset) => renderRow(row, first + offset))}</div>
          </div>
          {command !== null && (
            <div className="diff-line-command" role="status">
              :{command}
            </div>
          )}
          {drag && (
            <div className="diff-drag-preview" style={{ left: drag.x + 14, top: drag.y + 10 }}>
              {drag.from.text}
            </div>
          )}
        </div>
        <DiffMinimap lines={lines} shown={shown} rows={rows} scroller={scrollRef} scrollTop={scrollTop} height={height} />
      </div>
    </div>
  );
}
