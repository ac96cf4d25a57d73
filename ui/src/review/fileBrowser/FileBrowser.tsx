// The review pane's "repository" list: every file of the checked-out working tree as a tree
// with its state, a filter, and rows to create, rename and delete entries in place.
import { useEffect, useMemo, useRef, useState, type KeyboardEvent, type MouseEvent } from "react";
import { FloatingMenu } from "../../common/FloatingMenu";
import { openInIde } from "../../common/openInIde";
import type { RepositorySnapshot } from "../../repository/types";
import { useWorkingTree } from "../../store/repositoryControllers";
import { draftBuckets, letterOf } from "../draftBuckets";
import { menuPosition } from "../fileMenu";
import { reviewDiff, useReviewDiff } from "../reviewController";
import { browserMenuEntries, type BrowserMenuAction, type BrowserMenuTarget } from "./browserMenu";
import { BrowserSwitch } from "./BrowserSwitch";
import { EntryNameRow } from "./EntryNameRow";
import { LOAD_FAILED_TEXT } from "./fileBrowserStore";
import {
  BEGIN_CREATE_FILE_EVENT,
  BEGIN_CREATE_FOLDER_EVENT,
  BEGIN_RENAME_ENTRY_EVENT,
  DELETE_ENTRY_EVENT,
  fileBrowser,
  listModes,
  useFileBrowser,
  useListModes,
} from "./fileBrowserController";
import { parseFileFilter, type FileFilter } from "./fileFilter";
import { ROW_HEIGHT_PX, useRowWindow } from "./rowWindow";
import { browserFiles, buildTree, fileTitle, isUnder, moreText, nameOf, PAGE_SIZE, stateLabel, type BrowserRow, type EntryKind } from "./fileTree";
import { prepareFiltering, shownFiles } from "./shownFiles";
import { treeLayout } from "./treeLayout";
import "./fileBrowser.css";

export const FILTER_PLACEHOLDER = "Filter files (text or /regex/)";
const INDENT_PX = 14;

type Editing = { kind: "create"; folder: string; entry: EntryKind } | { kind: "rename"; path: string; entry: EntryKind };

interface OpenMenu {
  target: BrowserMenuTarget;
  x: number;
  y: number;
}

const rowKey = (row: BrowserRow): string => {
  switch (row.kind) {
    case "folder":
      return `d:${row.folder.path}`;
    case "file":
      return `f:${row.file.path}`;
    case "create":
      return `c:${row.folder}`;
    case "more":
      return `m:${row.folder}`;
  }
};

export function FileBrowser({ repository }: { repository: RepositorySnapshot }) {
  const path = repository.path;
  const state = useFileBrowser();
  const modes = useListModes();
  const tree = useWorkingTree();
  const review = useReviewDiff();
  const [filterText, setFilterText] = useState("");
  const [includeIgnored, setIncludeIgnored] = useState(false);
  const [limits, setLimits] = useState<ReadonlyMap<string, number>>(new Map());
  const [editing, setEditing] = useState<Editing | null>(null);
  const [menu, setMenu] = useState<OpenMenu | null>(null);
  const rowsRef = useRef<HTMLDivElement>(null);
  const scrollTo = useRef<string | null>(null);
  // Filtered in the keystroke's own render: a pass over the paths is cheaper than the extra frame
  // a deferred render would wait for.
  const filter = useMemo(() => parseFileFilter(filterText), [filterText]);
  const storedFolders = modes.folders.get(path);
  const expanded = useMemo(() => storedFolders ?? listModes.foldersOf(path), [storedFolders, path]);
  const current = state.path === path;

  // Listed once each time the browser opens for a repository; the file it opened for review
  // goes with it.
  useEffect(() => {
    void fileBrowser.show(path);
    return () => {
      fileBrowser.leave();
      reviewDiff.close();
    };
  }, [path]);

  // The draft's statuses win over the listing's states.
  const draft = useMemo(() => {
    const letters = new Map<string, string[]>();
    const buckets = draftBuckets(tree.path === path ? tree.entries : []);
    for (const file of [...buckets.staged, ...buckets.unstaged]) letters.set(file.path, [...(letters.get(file.path) ?? []), letterOf(file)]);
    return { letters, unstaged: new Set(buckets.unstaged.map((file) => file.path)), staged: new Set(buckets.staged.map((file) => file.path)) };
  }, [tree.path, tree.entries, path]);
  const letters = draft.letters;
  const files = useMemo(() => browserFiles(current ? state.entries : [], letters), [current, state.entries, letters]);
  const whole = useMemo(() => buildTree(files, state.createdFolders), [files, state.createdFolders]);
  const shown = useMemo(() => shownFiles(whole, filter, includeIgnored), [whole, filter, includeIgnored]);
  // Once the tree is drawn, and out of its way.
  useEffect(
    () =>
      prepareFiltering(whole, (run) => {
        const timer = window.setTimeout(run, 0);
        return () => window.clearTimeout(timer);
      }),
    [whole],
  );
  const selected = review.file !== null && review.file.source === undefined ? review.file.path : null;

  // The folders holding the file under review open (and are remembered so).
  useEffect(() => {
    if (selected !== null) listModes.openAncestors(path, selected);
  }, [path, selected]);

  const openFile = (filePath: string) => {
    // A file changed only in the index is reviewed on its staged side.
    const staged = draft.staged.has(filePath) && !draft.unstaged.has(filePath);
    void reviewDiff.open({ path: filePath, staged });
  };
  const openFileRef = useRef(openFile);
  openFileRef.current = openFile;

  // Asked to show a file: the filter goes, its folders are open already, and it is reviewed.
  const reveal = modes.reveal.get(path);
  useEffect(() => {
    if (reveal === undefined) return;
    const file = listModes.takeReveal(path);
    if (file === null) return;
    setFilterText("");
    if (file !== "") {
      scrollTo.current = file;
      openFileRef.current(file);
    }
  }, [path, reveal]);

  const beginCreate = (folder: string, entry: EntryKind) => {
    fileBrowser.clearError();
    if (folder !== "") listModes.openAncestors(path, `${folder}/x`);
    setEditing({ kind: "create", folder, entry });
  };
  const beginRename = (entryPath: string, entry: EntryKind) => {
    fileBrowser.clearError();
    setEditing({ kind: "rename", path: entryPath, entry });
  };
  const remove = async (entryPath: string, isDirectory: boolean) => {
    if (await fileBrowser.remove(entryPath, isDirectory)) {
      if (selected !== null && isUnder(selected, entryPath)) reviewDiff.close();
    }
  };

  // The same requests, sent by other views as window events.
  const handlersRef = useRef({ beginCreate, beginRename, remove });
  handlersRef.current = { beginCreate, beginRename, remove };
  useEffect(() => {
    const detail = (event: Event) => ((event as CustomEvent).detail ?? {}) as { directory?: unknown; path?: unknown; isDirectory?: unknown };
    const folderOf = (event: Event) => (typeof detail(event).directory === "string" ? (detail(event).directory as string) : "");
    const onCreateFile = (event: Event) => handlersRef.current.beginCreate(folderOf(event), "file");
    const onCreateFolder = (event: Event) => handlersRef.current.beginCreate(folderOf(event), "folder");
    const onRename = (event: Event) => {
      const { path: entryPath, isDirectory } = detail(event);
      if (typeof entryPath === "string" && entryPath !== "") handlersRef.current.beginRename(entryPath, isDirectory === true ? "folder" : "file");
    };
    const onDelete = (event: Event) => {
      const { path: entryPath, isDirectory } = detail(event);
      if (typeof entryPath === "string" && entryPath !== "") void handlersRef.current.remove(entryPath, isDirectory === true);
    };
    const listeners: [string, (event: Event) => void][] = [
      [BEGIN_CREATE_FILE_EVENT, onCreateFile],
      [BEGIN_CREATE_FOLDER_EVENT, onCreateFolder],
      [BEGIN_RENAME_ENTRY_EVENT, onRename],
      [DELETE_ENTRY_EVENT, onDelete],
    ];
    for (const [name, listener] of listeners) window.addEventListener(name, listener);
    return () => {
      for (const [name, listener] of listeners) window.removeEventListener(name, listener);
    };
  }, []);

  // Only the drawn window of rows is ever made; the layout knows where every row would be.
  const layout = useMemo(
    () =>
      treeLayout(whole, {
        isOpen: (folder) => filter !== null || expanded.has(folder),
        limitOf: (folder) => limits.get(folder) ?? PAGE_SIZE,
        selected,
        creating: editing?.kind === "create" ? editing : null,
        shown,
      }),
    [whole, shown, filter, expanded, limits, selected, editing],
  );

  const toggle = (folder: string, open: boolean) => listModes.setOpen(path, folder, open);

  const submit = async (name: string): Promise<boolean> => {
    if (editing === null) return false;
    if (editing.kind === "rename" && name === nameOf(editing.path)) {
      setEditing(null);
      return true;
    }
    const done = editing.kind === "create" ? await fileBrowser.create(editing.folder, name, editing.entry) : await fileBrowser.rename(editing.path, name);
    if (done) setEditing(null);
    return done;
  };

  const runMenu = async (target: BrowserMenuTarget, action: BrowserMenuAction) => {
    setMenu(null);
    switch (action) {
      case "openInIde":
        await openInIde(path, target.path);
        return;
      case "rename":
        beginRename(target.path, target.kind);
        return;
      case "newFile":
      case "newFolder":
        beginCreate(target.path, action === "newFile" ? "file" : "folder");
        return;
      case "delete":
        await remove(target.path, target.kind === "folder");
    }
  };

  const openMenu = (target: BrowserMenuTarget) => (event: MouseEvent) => {
    event.preventDefault();
    event.stopPropagation();
    setMenu({ target, x: event.clientX, y: event.clientY });
  };

  const rowWindow = useRowWindow(rowsRef, layout.length, state.loaded && current);
  const { start: firstDrawn, end: endDrawn } = rowWindow.range;
  const drawn = useMemo(() => layout.rows(firstDrawn, endDrawn), [layout, firstDrawn, endDrawn]);
  const focusRow = (index: number) => {
    const [row] = layout.rows(index, index + 1);
    if (row) rowWindow.reveal(index, rowKey(row));
  };

  // A file shown from elsewhere is scrolled to once its row is there.
  useEffect(() => {
    if (scrollTo.current === null) return;
    const index = layout.indexOfFile(scrollTo.current);
    if (index >= 0) {
      scrollTo.current = null;
      rowWindow.reveal(index, null);
    }
  }, [layout, rowWindow]);

  const onRowsKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.defaultPrevented || event.ctrlKey || event.metaKey || event.altKey) return;
    const target = event.target as HTMLElement;
    if (target.tagName === "INPUT") return;
    // A focused row is a drawn one.
    const key = target.dataset.rowKey;
    const at = drawn.findIndex((row) => rowKey(row) === key);
    const index = at >= 0 ? firstDrawn + at : -1;
    const row = at >= 0 ? drawn[at] : undefined;
    if ((event.key === "ArrowLeft" || event.key === "h") && row?.kind === "folder" && row.open && filter === null) {
      event.preventDefault();
      toggle(row.folder.path, false);
    } else if ((event.key === "ArrowRight" || event.key === "l") && row?.kind === "folder" && !row.open) {
      event.preventDefault();
      toggle(row.folder.path, true);
    } else if (event.key === "ArrowDown" || event.key === "j" || event.key === "ArrowUp" || event.key === "k") {
      event.preventDefault();
      const step = event.key === "ArrowDown" || event.key === "j" ? 1 : -1;
      focusRow(Math.max(0, Math.min(layout.length - 1, index + step)));
    }
  };

  const loading = !state.loaded || !current;
  return (
    <aside className="draft-review file-browser" aria-label="Repository files">
      <div className="draft-toolbar">
        <span className="draft-toolbar-count">Repository files</span>
        <BrowserSwitch path={path} possible mode="repository" />
      </div>
      <div className="file-browser-filter">
        <input
          type="search"
          aria-label="Filter files"
          placeholder={FILTER_PLACEHOLDER}
          value={filterText}
          onChange={(event) => setFilterText(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Escape" && filterText !== "") {
              event.preventDefault();
              setFilterText("");
            }
          }}
        />
        <label className="file-browser-ignored">
          <input type="checkbox" checked={includeIgnored} onChange={(event) => setIncludeIgnored(event.target.checked)} />
          Include ignored files
        </label>
      </div>
      {current && (state.error ?? (state.loaded ? state.loadError : null)) !== null && (
        <div className="draft-error" role="alert">
          {state.error ?? state.loadError}
        </div>
      )}
      {loading && state.loadError === null ? (
        <p className="file-browser-state">Loading repository files…</p>
      ) : state.loadError !== null && !state.loaded ? (
        <p className="file-browser-state error" role="alert">
          {state.loadError || LOAD_FAILED_TEXT}
        </p>
      ) : (
        <div
          className="file-browser-rows"
          role="tree"
          aria-label="Repository file tree"
          tabIndex={0}
          ref={rowsRef}
          data-filter={filterText}
          onScroll={rowWindow.onScroll}
          onKeyDown={onRowsKeyDown}
          onContextMenu={openMenu({ kind: "folder", path: "" })}
        >
          {layout.length === 0 && <p className="file-browser-state">{filter === null ? "No files." : "No files match the filter."}</p>}
          <div style={{ height: firstDrawn * ROW_HEIGHT_PX }} aria-hidden="true" />
          {drawn.map((row) => {
            const key = rowKey(row);
            const indent = { paddingLeft: 8 + row.depth * INDENT_PX };
            switch (row.kind) {
              case "create":
                return (
                  <div key={key} className="file-browser-row editing" style={indent}>
                    <EntryNameRow
                      placeholder={row.entry === "file" ? "File name" : "Folder name"}
                      initial=""
                      submitting={state.submitting}
                      onSubmit={submit}
                      onCancel={() => setEditing(null)}
                    />
                  </div>
                );
              case "more":
                return (
                  <div key={key} className="file-browser-row more" style={indent}>
                    <button
                      type="button"
                      className="file-browser-more"
                      data-row-key={key}
                      onClick={() => setLimits(new Map(limits).set(row.folder, (limits.get(row.folder) ?? PAGE_SIZE) + PAGE_SIZE))}
                    >
                      {moreText(row.remaining)}
                    </button>
                  </div>
                );
              case "folder": {
                const folder = row.folder;
                if (editing?.kind === "rename" && editing.path === folder.path) {
                  return (
                    <div key={key} className="file-browser-row editing" style={indent}>
                      <EntryNameRow placeholder="Folder name" initial={folder.name} submitting={state.submitting} onSubmit={submit} onCancel={() => setEditing(null)} />
                    </div>
                  );
                }
                return (
                  <div
                    key={key}
                    className={`file-browser-row folder${folder.tone ? ` tone-${folder.tone}` : ""}`}
                    role="treeitem"
                    aria-expanded={row.open}
                    data-row-key={key}
                    data-path={folder.path}
                    tabIndex={-1}
                    style={indent}
                    onClick={() => toggle(folder.path, !row.open)}
                    onKeyDown={(event) => {
                      if (event.key === "Enter" || event.key === " ") {
                        event.preventDefault();
                        toggle(folder.path, !row.open);
                      }
                    }}
                    onContextMenu={openMenu({ kind: "folder", path: folder.path })}
                  >
                    <span className="file-browser-chevron" aria-hidden="true">
                      {row.open ? "▾" : "▸"}
                    </span>
                    <span className="file-browser-name">
                      <Highlighted name={folder.name} filter={filter} />
                    </span>
                    {folder.empty && <span className="file-browser-empty">empty</span>}
                  </div>
                );
              }
              case "file": {
                const file = row.file;
                if (editing?.kind === "rename" && editing.path === file.path) {
                  return (
                    <div key={key} className="file-browser-row editing" style={indent}>
                      <EntryNameRow placeholder="File name" initial={file.name} submitting={state.submitting} onSubmit={submit} onCancel={() => setEditing(null)} />
                    </div>
                  );
                }
                const isSelected = selected === file.path;
                return (
                  <div
                    key={key}
                    className={`file-browser-row file state-${file.state}${isSelected ? " selected" : ""}`}
                    role="treeitem"
                    aria-selected={isSelected}
                    data-row-key={key}
                    data-path={file.path}
                    tabIndex={-1}
                    style={indent}
                    title={fileTitle(file)}
                    onClick={() => openFile(file.path)}
                    onKeyDown={(event) => {
                      if (event.key === "Enter") {
                        event.preventDefault();
                        openFile(file.path);
                      }
                    }}
                    onContextMenu={openMenu({ kind: "file", path: file.path })}
                  >
                    <span className="file-browser-name">
                      <Highlighted name={file.name} filter={filter} />
                    </span>
                    {file.state !== "clean" && <span className={`file-browser-state-label state-${file.state}`}>{stateLabel(file.state)}</span>}
                  </div>
                );
              }
            }
          })}
          <div style={{ height: (layout.length - endDrawn) * ROW_HEIGHT_PX }} aria-hidden="true" />
        </div>
      )}
      {menu && <BrowserMenu menu={menu} onAction={(action) => void runMenu(menu.target, action)} onDismiss={() => setMenu(null)} />}
    </aside>
  );
}

function Highlighted({ name, filter }: { name: string; filter: FileFilter | null }) {
  const match = filter?.firstMatch(name) ?? null;
  if (match === null) return <>{name}</>;
  return (
    <>
      {name.slice(0, match.start)}
      <mark>{name.slice(match.start, match.end)}</mark>
      {name.slice(match.end)}
    </>
  );
}

function BrowserMenu({ menu, onAction, onDismiss }: { menu: OpenMenu; onAction(action: BrowserMenuAction): void; onDismiss(): void }) {
  const position = menuPosition({ x: menu.x, y: menu.y }, { width: window.innerWidth, height: window.innerHeight });
  return (
    <FloatingMenu className="draft-file-menu" style={{ position: "fixed", ...position }} label={menu.target.path || "Repository files"} onDismiss={onDismiss} focus="first">
      {browserMenuEntries(menu.target).map((entry) => (
        <button key={entry.action} type="button" role="menuitem" onClick={() => onAction(entry.action)}>
          {entry.label}
        </button>
      ))}
    </FloatingMenu>
  );
}
