// The patch of the open file as rows: unified or split, hunks with adjustable context or the
// whole file, word highlights, find matches, the blame column and the minimap; only the rows in
// view are in the page. Git's file header becomes a file bar, and hunk headers count the lines
// shown. For uncommitted changes the hunk and line actions, in-place line editing and dragging
// a line.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent, type PointerEvent as ReactPointerEvent, type ReactNode } from "react";
import type { BlameLine, FilePatch, PatchLine } from "../../ipc/generated/commandResults";
import { visibleLineIndexes } from "../patchPresentation";
import type { DiffDisplayMode, DiffViewMode } from "../reviewDiffStore";
import { modifiedPairs, splitRows, unifiedRows, type DiffRow } from "./diffRows";
import type { DiffActions, DiffFile, HunkAction } from "./diffActions";
import { findMatches, type FindMatch } from "./diffFind";
import { lineHighlights, type Range } from "./inlineHighlights";
import { dropPlacement, editableLines, joinTexts, savedText, type EditableLine } from "./lineEditing";
import { DiffMinimap } from "./DiffMinimap";
import { fileBarOf, modeName, shownHunkHeader } from "./patchHeader";
import { followLineDrag } from "./pointerDrags";
import { relativeTimeText, secondsDateTimeText } from "../../common/shownDates";

export const ROW_PX = 22;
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

interface Editing {
  index: number;
  caret: number;
}

const textOf = (line: PatchLine) => (line.kind === "context" || line.kind === "addition" || line.kind === "deletion" ? line.content.slice(1) : line.content);

/** A row's code with marks over the ranges. */
function Marked({ text, ranges, className }: { text: string; ranges: readonly Range[]; className: string }): ReactNode {
  if (ranges.length === 0) return text;
  const parts: ReactNode[] = [];
  let at = 0;
  for (const [position, range] of ranges.entries()) {
    if (range.start > at) parts.push(text.slice(at, range.start));
    parts.push(
      <mark key={position} className={className}>
        {text.slice(range.start, range.end)}
      </mark>,
    );
    at = range.end;
  }
  if (at < text.length) parts.push(text.slice(at));
  return parts;
}

export function DiffView(props: Props) {
  const { patch, viewMode, displayMode, extraContext, draft, blame, find } = props;
  const lines = patch.lines;
  const scrollRef = useRef<HTMLDivElement>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const [height, setHeight] = useState(600);
  const [editing, setEditing] = useState<Editing | null>(null);
  const [drag, setDrag] = useState<{ from: EditableLine; x: number; y: number; target: number | null; placement: "before" | "after" } | null>(null);
  // Where the editor reopens once a newer patch than `after` shows the edited lines.
  const reopen = useRef<{ newLine: number; caret: number; after: readonly PatchLine[] } | null>(null);

  // Git's header lines are summed up by the file bar rather than drawn as rows.
  const shown = useMemo(() => visibleLineIndexes(lines, 3, extraContext, displayMode === "full").filter((index) => lines[index].kind !== "metadata"), [lines, extraContext, displayMode]);
  const shownSet = useMemo(() => new Set(shown), [shown]);
  const fileBar = useMemo(() => fileBarOf(lines, patch.path, patch.oldPath), [lines, patch.path, patch.oldPath]);
  const split = viewMode === "split";
  const rows = useMemo(() => (split ? splitRows(lines, shown) : unifiedRows(lines, shown)), [lines, shown, split]);
  const pairs = useMemo(() => {
    const partner = new Map<number, number>();
    for (const [deletion, addition] of modifiedPairs(lines, shown)) {
      partner.set(deletion, addition);
      partner.set(addition, deletion);
    }
    return partner;
  }, [lines, shown]);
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
  const headers = useMemo(() => {
    const ordinal = new Map<number, number>();
    for (const index of shown) if (lines[index].kind === "hunk") ordinal.set(index, ordinal.size);
    return ordinal;
  }, [lines, shown]);
  // The hunk each header row stands for, counted over all hunks of the patch.
  const hunkOrdinal = useMemo(() => {
    const ordinal = new Map<number, number>();
    lines.forEach((line, index) => {
      if (line.kind === "hunk") ordinal.set(index, ordinal.size);
    });
    return ordinal;
  }, [lines]);

  const matches = useMemo<FindMatch[]>(() => (find ? findMatches(lines, rows, find.query, find.matchCase) : []), [find, lines, rows]);
  const { onMatches, onHunkCount } = props;
  useEffect(() => onMatches(matches.length), [matches.length, onMatches]);
  useEffect(() => onHunkCount(headers.size), [headers.size, onHunkCount]);
  const activeMatch = find && find.active !== null && matches.length > 0 ? matches[((find.active % matches.length) + matches.length) % matches.length] : null;

  const scrollToRow = (row: number, where: "centre" | "top" | "third") => {
    const element = scrollRef.current;
    if (!element) return;
    const offset = where === "top" ? 0 : where === "centre" ? element.clientHeight / 2 - ROW_PX / 2 : element.clientHeight / 3;
    element.scrollTop = Math.max(0, row * ROW_PX - offset);
  };
  useEffect(() => {
    if (activeMatch) scrollToRow(activeMatch.row, "centre");
  }, [activeMatch]);
  useEffect(() => {
    const request = props.hunkRequest;
    if (!request) return;
    const header = [...headers.keys()][request.hunk];
    const row = rows.findIndex((candidate) => candidate.kind === "wide" && candidate.index === header);
    if (row >= 0) scrollToRow(row, "top");
    // Only a new request scrolls.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [props.hunkRequest]);
  // In full mode the first change is brought to a third of the height when a file opens.
  const firstShownFor = useRef<string | null>(null);
  useEffect(() => {
    const key = `${patch.commit}:${patch.path}:${displayMode}`;
    if (displayMode !== "full" || firstShownFor.current === key) return;
    firstShownFor.current = key;
    const row = rows.findIndex((candidate) => (candidate.kind === "line" ? lines[candidate.index].kind !== "context" : candidate.kind === "pair" && (candidate.left === null || candidate.right === null || candidate.left !== candidate.right)));
    if (row >= 0) scrollToRow(row, "third");
  }, [rows, lines, patch.commit, patch.path, displayMode]);
  // After the first-change scroll, so a requested line wins.
  const [flashed, setFlashed] = useState<number | null>(null);
  useEffect(() => {
    const request = props.lineRequest;
    if (!request) return;
    const row = rows.findIndex((candidate) => (candidate.kind === "pair" ? candidate.left === request.index || candidate.right === request.index : candidate.index === request.index));
    if (row >= 0) scrollToRow(row, "third");
    setFlashed(request.index);
    const timer = setTimeout(() => setFlashed(null), 1600);
    return () => clearTimeout(timer);
    // Only a new request scrolls.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [props.lineRequest]);
  useEffect(() => {
    const request = props.scrollRequest;
    if (request && scrollRef.current) scrollRef.current.scrollTop = request.top;
  }, [props.scrollRequest]);

  useLayoutEffect(() => {
    const element = scrollRef.current;
    if (!element) return;
    setHeight(element.clientHeight);
    const observer = new ResizeObserver(() => setHeight(element.clientHeight));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  // Rows are placed absolutely, so the canvas is made as wide as the longest shown line.
  const widest = useMemo(() => shown.reduce((most, index) => Math.max(most, lines[index].content.length), 0), [lines, shown]);
  const first = Math.max(0, Math.floor(scrollTop / ROW_PX) - OVERSCAN_ROWS);
  const last = Math.min(rows.length, Math.ceil((scrollTop + height) / ROW_PX) + OVERSCAN_ROWS);
  const visible = rows.slice(first, last);

  // Blame for the rows in view; the column asks for what it lacks.
  useEffect(() => {
    if (!blame) return;
    const wanted: PatchLine[] = [];
    for (const row of rows.slice(Math.max(0, first - 30), Math.min(rows.length, last + 60))) {
      if (row.kind === "line") wanted.push(lines[row.index]);
      else if (row.kind === "pair") {
        if (row.left !== null) wanted.push(lines[row.left]);
        if (row.right !== null && row.right !== row.left) wanted.push(lines[row.right]);
      }
    }
    blame.onVisible(wanted);
  }, [blame, rows, lines, first, last]);

  // After a split the editor reopens on the new next line once the patch shows it.
  useEffect(() => {
    const wanted = reopen.current;
    if (!wanted || wanted.after === lines) return;
    const line = editable.find((candidate) => candidate.newLine === wanted.newLine);
    if (line) {
      reopen.current = null;
      setEditing({ index: line.index, caret: wanted.caret });
    }
  }, [editable, lines]);
  useEffect(() => setEditing(null), [patch.path, draft?.file.staged]);

  const keepScroll = () => {
    const element = scrollRef.current;
    const top = element?.scrollTop ?? 0;
    const restore = () => {
      if (element) element.scrollTop = top;
    };
    requestAnimationFrame(() => {
      restore();
      requestAnimationFrame(restore);
    });
  };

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
        const nearest = editable.reduce<EditableLine | null>((best, line) => (best === null || Math.abs(line.newLine - wanted) < Math.abs(best.newLine - wanted) ? line : best), null);
        if (command === "" || nearest === null) {
          setPulse((count) => count + 1);
          return;
        }
        setCommandTarget(nearest.index);
        const row = rows.findIndex((candidate) => (candidate.kind === "line" ? candidate.index : candidate.kind === "pair" ? candidate.right : -1) === nearest.index);
        if (row >= 0) scrollToRow(row, "centre");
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

  const startEdit = (line: EditableLine, caret: number) => {
    if (draft?.pending) return;
    setEditing({ index: line.index, caret });
  };

  const finishEdit = async (line: EditableLine, text: string, then?: "previous" | "next") => {
    setEditing(null);
    if (!draft) return;
    const saved = savedText(text);
    if (saved !== line.text) {
      keepScroll();
      await draft.actions.edit(draft.file, line, saved);
    }
    const position = editableByIndex.get(line.index);
    if (then && position !== undefined) {
      const next = editable[position + (then === "next" ? 1 : -1)];
      if (next) setEditing({ index: next.index, caret: next.text.length });
    }
  };

  const editorKey = async (event: KeyboardEvent<HTMLInputElement>, line: EditableLine) => {
    if (!draft) return;
    const input = event.currentTarget;
    const caret = input.selectionStart ?? 0;
    const position = editableByIndex.get(line.index) ?? -1;
    if (event.key === "Escape") {
      event.preventDefault();
      setEditing(null);
      scrollRef.current?.focus();
    } else if (event.key === "Enter" && event.shiftKey) {
      event.preventDefault();
      const text = input.value;
      setEditing(null);
      keepScroll();
      reopen.current = { newLine: line.newLine + 1, caret: 0, after: lines };
      if (!(await draft.actions.split(draft.file, line, text.slice(0, caret), text.slice(caret)))) reopen.current = null;
    } else if (event.key === "Enter") {
      event.preventDefault();
      void finishEdit(line, input.value);
    } else if (event.key === "Backspace" && !event.shiftKey && caret === 0 && input.selectionEnd === 0) {
      const previous = editable[position - 1];
      if (!previous) return;
      event.preventDefault();
      const joined = joinTexts(previous.text, input.value);
      setEditing(null);
      keepScroll();
      reopen.current = { newLine: previous.newLine, caret: joined.caret, after: lines };
      if (!(await draft.actions.mergeWithPrevious(draft.file, line, joined.text))) reopen.current = null;
    } else if ((event.key === "Delete" || (event.key === "Backspace" && event.shiftKey)) && caret === input.value.length) {
      const next = editable[position + 1];
      if (!next || next.newLine !== line.newLine + 1) return;
      event.preventDefault();
      const joined = joinTexts(input.value, next.text);
      setEditing(null);
      keepScroll();
      reopen.current = { newLine: line.newLine, caret: joined.caret, after: lines };
      if (!(await draft.actions.mergeWithNext(draft.file, line, joined.text))) reopen.current = null;
    } else if (event.key === "ArrowUp" || event.key === "ArrowDown") {
      event.preventDefault();
      void finishEdit(line, input.value, event.key === "ArrowUp" ? "previous" : "next");
    }
  };

  // Dragging a line by its handle: the row under the pointer is the target, the diff scrolls
  // near its edges, releasing moves the line.
  const startDrag = (event: ReactPointerEvent, line: EditableLine) => {
    if (!draft || draft.pending) return;
    event.preventDefault();
    let state = { from: line, x: event.clientX, y: event.clientY, target: null as number | null, placement: "after" as "before" | "after" };
    setDrag(state);
    followLineDrag(
      event,
      () => scrollRef.current,
      (moved) => {
        const row = document.elementsFromPoint(moved.clientX, moved.clientY).find((node) => node instanceof HTMLElement && node.dataset.newLine !== undefined) as HTMLElement | undefined;
        const newLine = row ? Number(row.dataset.newLine) : null;
        const box = row?.getBoundingClientRect();
        state = {
          ...state,
          x: moved.clientX,
          y: moved.clientY,
          target: newLine !== null && newLine !== line.newLine ? newLine : null,
          placement: box ? dropPlacement(moved.clientY, box.top, box.height) : "after",
        };
        setDrag(state);
      },
      () => {
        setDrag(null);
        const target = editable.find((candidate) => candidate.newLine === state.target);
        if (target) {
          keepScroll();
          void draft.actions.move(draft.file, line, target, state.placement);
        }
      },
    );
  };

  const caretFromPointer = (event: React.MouseEvent, text: string): number => {
    const position = document.caretPositionFromPoint?.(event.clientX, event.clientY);
    const range = position ? null : document.caretRangeFromPoint?.(event.clientX, event.clientY);
    const node = position?.offsetNode ?? range?.startContainer;
    const offset = position?.offset ?? range?.startOffset ?? text.length;
    const cell = event.currentTarget as HTMLElement;
    if (!node || !cell.contains(node)) return text.length;
    // Count the text before the caret inside the cell, then drop the prefix the cell shows.
    let before = 0;
    const walker = document.createTreeWalker(cell, NodeFilter.SHOW_TEXT);
    for (let current = walker.nextNode(); current; current = walker.nextNode()) {
      if (current === node) {
        before += offset;
        break;
      }
      before += current.textContent?.length ?? 0;
    }
    const shownPrefix = (cell.textContent?.length ?? 0) - text.length;
    return Math.max(0, Math.min(text.length, before - shownPrefix));
  };

  const lineActions = (line: PatchLine): ReactNode => {
    if (!draft || draft.conflicted || (line.kind !== "addition" && line.kind !== "deletion")) return null;
    if (draft.untracked && (line.kind !== "addition" || draft.file.staged)) return null;
    const act = (action: HunkAction) => () => void draft.actions.line(draft.file, line, action);
    return draft.file.staged ? (
      <button type="button" className="diff-line-action" title="Unstage line" aria-label="Unstage line" disabled={draft.pending} onClick={act("unstage")}>
        −
      </button>
    ) : (
      <>
        <button type="button" className="diff-line-action" title="Stage line" aria-label="Stage line" disabled={draft.pending} onClick={act("stage")}>
          +
        </button>
        <button type="button" className="diff-line-action" title="Discard line" aria-label="Discard line" disabled={draft.pending} onClick={act("discard")}>
          −
        </button>
      </>
    );
  };

  const dragHandle = (line: PatchLine, index: number): ReactNode => {
    const position = editableByIndex.get(index);
    if (position === undefined || line.newLine === null) return null;
    const target = editable[position];
    return (
      <span className="diff-drag-handle" role="button" tabIndex={-1} title="Drag line" aria-label={`Move line ${line.newLine}`} onPointerDown={(event) => startDrag(event, target)}>
        ⋮
      </span>
    );
  };

  const blameCell = (line: PatchLine | null): ReactNode => {
    if (!blame) return null;
    const entry = line ? blame.entryOf(line) : undefined;
    if (entry === "uncommitted") {
      return (
        <span className="diff-blame" title="This line has not been committed yet.">
          Uncommitted
        </span>
      );
    }
    if (!entry) return <span className="diff-blame" />;
    return (
      <button
        type="button"
        className="diff-blame"
        title={`${entry.authorName} · ${secondsDateTimeText(entry.authoredAt)} · ${entry.subject} · Click to open commit`}
        onClick={() => line && blame.open(entry, line, scrollRef.current?.scrollTop ?? 0)}
      >
        {relativeTimeText(entry.authoredAt, Date.now() / 1000)} · {entry.authorName}
      </button>
    );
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
    const extra = extraContext.get(hunk) ?? 0;
    const act = (action: HunkAction) => () => draft && void draft.actions.hunk(draft.file, lines, hunk, action);
    return (
      <span className="diff-hunk-tools">
        {displayMode === "hunk" && (
          <>
            <button type="button" title="Show 5 more context lines" aria-label="Show 5 more context lines" onClick={() => props.onContext(hunk, true)}>
              ↕+
            </button>
            {extra > 0 && (
              <button type="button" title="Show 5 fewer context lines" aria-label="Show 5 fewer context lines" onClick={() => props.onContext(hunk, false)}>
                ↕−
              </button>
            )}
          </>
        )}
        {draft && !draft.conflicted && !draft.untracked && (
          <>
            <button type="button" className="diff-hunk-action" disabled={draft.pending} onClick={act(draft.file.staged ? "unstage" : "stage")}>
              {draft.file.staged ? "Unstage hunk" : "Stage hunk"}
            </button>
            {!draft.file.staged && (
              <button type="button" className="diff-hunk-action" disabled={draft.pending} onClick={act("discard")}>
                Discard hunk
              </button>
            )}
          </>
        )}
      </span>
    );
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
            {lineActions(line)}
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
          {left && left.kind === "deletion" && lineActions(left)}
          {right && lineActions(right)}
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

function LineEditor({ line, caret, onKey, onLeave }: { line: EditableLine; caret: number; onKey(event: KeyboardEvent<HTMLInputElement>, line: EditableLine): void; onLeave(text: string): void }) {
  const ref = useRef<HTMLInputElement>(null);
  const left = useRef(false);
  useEffect(() => {
    const input = ref.current;
    if (!input) return;
    input.focus({ preventScroll: true });
    input.setSelectionRange(caret, caret);
  }, [caret]);
  return (
    <input
      ref={ref}
      className="diff-line-editor"
      aria-label={`Edit line ${line.newLine}`}
      defaultValue={line.text}
      spellCheck={false}
      onInput={(event) => {
        const input = event.currentTarget;
        if (/[\r\n]/.test(input.value)) input.value = input.value.replace(/[\r\n]/g, "");
      }}
      onKeyDown={(event) => {
        onKey(event, line);
        // A key that saved, split, joined or cancelled ends the editor: its blur saves nothing.
        if (event.defaultPrevented) left.current = true;
      }}
      onBlur={(event) => {
        if (!left.current) onLeave(event.currentTarget.value);
      }}
    />
  );
}
