// One side of the draft review ("Unstaged" or "Staged"): its header with the side's buttons,
// and its files as a tree or a list, each with its status letter, counts and stage button. A long
// side draws only the rows near the view (draftRowWindow.ts).
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type CSSProperties, type KeyboardEvent, type MouseEvent } from "react";
import { Icon } from "../common/icons";
import {
  baseName,
  fileStats,
  filesUnder,
  letterOf,
  openFoldersOf,
  sectionModel,
  sectionRows,
  type DraftFile,
  type DraftSide,
  type FolderNode,
  type SectionRow,
} from "./draftBuckets";
import { drawnPieces, drawnRows, rowTops, scrollShowing } from "./draftRowWindow";
import type { FileMenuTarget } from "./fileMenu";
import { LineCounts } from "./LineCounts";
import type { ReviewFile } from "./reviewDiffStore";
import { rowKey, sectionKey } from "./sectionNavigation";
import { REVEAL_DRAFT_ROW_EVENT } from "../shell/windowEvents";

export const FOLDER_INDENT_PX = 14;

export interface SectionHandlers {
  /** Selects the file; `open` also shows it in the review overlay. */
  select(file: DraftFile, side: DraftSide, open: boolean): void;
  stage(paths: string[], side: DraftSide, keepReview?: boolean): void;
  menu(target: FileMenuTarget, x: number, y: number): void;
  /** The keys of a section: Tab and Shift+Tab between sections, "a"/"r" on the focused entry, "c". */
  sectionKey(side: DraftSide, event: KeyboardEvent<HTMLElement>, focused: SectionRow | null, rows: readonly SectionRow[]): boolean;
}

interface Props {
  side: DraftSide;
  files: readonly DraftFile[];
  view: "tree" | "list";
  pending: boolean;
  selected: ReviewFile | null;
  style: CSSProperties;
  headerButtons: React.ReactNode;
  handlers: SectionHandlers;
}

const LABELS: Record<DraftSide, string> = { unstaged: "Unstaged", staged: "Staged" };

export function DraftSection({ side, files, view, pending, selected, style, headerButtons, handlers }: Props) {
  const [collapsed, setCollapsed] = useState(false);
  const [closed, setClosed] = useState<ReadonlySet<string>>(new Set());
  const [focusedKey, setFocusedKey] = useState<string | null>(null);
  const model = useMemo(() => sectionModel(files), [files]);
  const selectedHere = selected !== null && selected.staged === (side === "staged") && model.byPath.has(selected.path) ? selected.path : null;
  // Folders holding the selected file open again.
  const shownClosed = selectedHere === null ? closed : openFoldersOf(closed, selectedHere);
  if (shownClosed !== closed) setClosed(shownClosed);
  const rows = useMemo(() => sectionRows(model, view, shownClosed), [model, view, shownClosed]);
  const staged = side === "staged";
  const listRef = useRef<HTMLDivElement>(null);
  const [viewport, setViewport] = useState({ top: 0, height: 0 });
  const tops = useMemo(() => rowTops(rows), [rows]);
  const { first, end } = drawnRows(tops, viewport.top, viewport.height);
  const focusedIndex = focusedKey === null ? -1 : rows.findIndex((row) => rowKey(row) === focusedKey);
  const pieces = drawnPieces(tops, first, end, [focusedIndex]);
  // A row to scroll to and focus once it is among the rows (its folder may open first).
  const [focusWanted, setFocusWanted] = useState<string | null>(null);

  const measure = () => {
    const list = listRef.current;
    if (list) setViewport((shown) => (shown.top === list.scrollTop && shown.height === list.clientHeight ? shown : { top: list.scrollTop, height: list.clientHeight }));
  };
  useEffect(() => {
    const list = listRef.current;
    if (!list || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(list);
    return () => observer.disconnect();
  }, [collapsed]);
  useLayoutEffect(() => {
    const list = listRef.current;
    if (focusWanted === null || !list) return;
    const index = rows.findIndex((row) => rowKey(row) === focusWanted);
    if (index < 0) return;
    const top = scrollShowing(tops, index, list.scrollTop, list.clientHeight);
    if (top !== list.scrollTop) {
      list.scrollTop = top;
      measure();
    }
    const node = list.querySelector<HTMLElement>(`[data-row-key="${CSS.escape(focusWanted)}"]`);
    if (!node) return;
    node.focus({ preventScroll: true });
    setFocusWanted(null);
  }, [focusWanted, rows, tops, first, end]);

  const focusRow = (key: string) => {
    setFocusedKey(key);
    setFocusWanted(key);
  };
  // Another part of the review asks for a file's row (the next file after staging one).
  useEffect(() => {
    const list = listRef.current;
    if (!list) return;
    const reveal = (event: Event) => focusRow(`file:${(event as CustomEvent<{ path: string }>).detail.path}`);
    list.addEventListener(REVEAL_DRAFT_ROW_EVENT, reveal);
    return () => list.removeEventListener(REVEAL_DRAFT_ROW_EVENT, reveal);
  }, [collapsed]);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.defaultPrevented || event.ctrlKey || event.metaKey || event.altKey) return;
    const focused = rows.find((row) => rowKey(row) === focusedKey) ?? null;
    if (handlers.sectionKey(side, event, focused, rows)) {
      event.preventDefault();
      return;
    }
    if (event.key === "Enter" && focused?.kind === "file") {
      event.preventDefault();
      handlers.select(focused.file, side, true);
      return;
    }
    const step = sectionKey(rows, focusedKey ?? (selectedHere === null ? null : `file:${selectedHere}`), event.key);
    if (step.kind === "none") return;
    event.preventDefault();
    if (step.kind === "fold") {
      const next = new Set(closed);
      if (step.open) next.delete(step.folder);
      else next.add(step.folder);
      setClosed(next);
      return;
    }
    focusRow(step.key);
    const row = rows.find((candidate) => rowKey(candidate) === step.key);
    if (row?.kind === "file") handlers.select(row.file, side, false);
  };

  const onFolderMenu = (folder: FolderNode) => (event: MouseEvent) => {
    event.preventDefault();
    handlers.menu({ kind: "folder", path: folder.path, files: filesUnder(folder) }, event.clientX, event.clientY);
  };

  return (
    <section className={`draft-section${collapsed ? " collapsed" : ""}`} style={collapsed ? undefined : style} data-section={side} aria-label={LABELS[side]}>
      <header className="draft-section-header">
        <button type="button" className="draft-section-toggle" aria-expanded={!collapsed} onClick={() => setCollapsed(!collapsed)}>
          <span className="draft-section-chevron" aria-hidden="true">
            {collapsed ? "▸" : "▾"}
          </span>
          <span className="draft-section-label">{LABELS[side]}</span>
          <span className="draft-section-count">{files.length}</span>
        </button>
        <span className="draft-section-buttons">{headerButtons}</span>
      </header>
      {!collapsed && (
        <div ref={listRef} className="draft-section-rows" role="tree" aria-label={`${LABELS[side]} files`} tabIndex={0} onKeyDown={onKeyDown} onScroll={measure}>
          {rows.length === 0 && <p className="draft-section-empty">{`No ${side} files.`}</p>}
          {pieces.map((piece) => {
            if (piece.kind === "space") return <div key={`space:${piece.from}`} className="draft-rows-space" style={{ height: piece.height }} aria-hidden="true" />;
            const row = rows[piece.index];
            const key = rowKey(row);
            const indent = { paddingLeft: 8 + row.depth * FOLDER_INDENT_PX };
            if (row.kind === "folder") {
              const paths = [row.folder.path];
              return (
                <div
                  key={key}
                  className={`draft-row folder${focusedKey === key ? " focused" : ""}`}
                  role="treeitem"
                  aria-expanded={row.open}
                  data-row-key={key}
                  data-path={row.folder.path}
                  tabIndex={-1}
                  style={indent}
                  onFocus={() => setFocusedKey(key)}
                  onClick={() => {
                    const next = new Set(closed);
                    if (row.open) next.add(row.folder.path);
                    else next.delete(row.folder.path);
                    setClosed(next);
                  }}
                  onContextMenu={onFolderMenu(row.folder)}
                >
                  <span className="draft-row-chevron" aria-hidden="true">
                    {row.open ? "▾" : "▸"}
                  </span>
                  <span className="draft-row-name">{row.folder.name}</span>
                  <button
                    type="button"
                    className="draft-row-action"
                    title={staged ? "Unstage folder" : "Stage folder"}
                    aria-label={staged ? "Unstage folder" : "Stage folder"}
                    disabled={pending || filesUnder(row.folder).every((file) => file.entry.conflicted)}
                    onClick={(event) => {
                      event.stopPropagation();
                      handlers.stage(paths, side);
                    }}
                  >
                    <Icon name={staged ? "minus" : "plus"} />
                  </button>
                </div>
              );
            }
            const file = row.file;
            const stats = fileStats(file, side);
            const isSelected = selectedHere === file.path;
            return (
              <div
                key={key}
                className={`draft-row file${isSelected ? " selected" : ""}${focusedKey === key ? " focused" : ""}${file.entry.conflicted ? " conflicted" : ""}`}
                role="treeitem"
                aria-selected={isSelected}
                data-row-key={key}
                data-path={file.path}
                tabIndex={-1}
                style={indent}
                title={`Review ${file.path}`}
                onFocus={() => setFocusedKey(key)}
                onClick={() => handlers.select(file, side, true)}
                onContextMenu={(event) => {
                  event.preventDefault();
                  handlers.menu({ kind: "file", file }, event.clientX, event.clientY);
                }}
              >
                <span className={`draft-row-letter letter-${letterOf(file) === "?" ? "untracked" : letterOf(file)}`}>{letterOf(file)}</span>
                <span className="draft-row-text">
                  <span className="draft-row-name">{baseName(file.path)}</span>
                  {/* In the list the path says where the file lies; in the tree its folder rows say it, and
                      a file at the top level has only its name either way. */}
                  {view === "list" && file.path.includes("/") && <span className="draft-row-path">{file.path}</span>}
                </span>
                <span className="draft-row-stats">
                  <LineCounts {...stats} />
                </span>
                <button
                  type="button"
                  className="draft-row-action"
                  title={staged ? "Unstage file" : "Stage file"}
                  aria-label={staged ? "Unstage file" : "Stage file"}
                  disabled={pending || file.entry.conflicted}
                  onClick={(event) => {
                    event.stopPropagation();
                    handlers.stage([file.path], side);
                  }}
                >
                  <Icon name={staged ? "minus" : "plus"} />
                </button>
              </div>
            );
          })}
        </div>
      )}
    </section>
  );
}
