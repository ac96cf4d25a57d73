// The review pane's "repository" list: every file of the checked-out working tree as a tree
// with its state, a filter, and rows to create, rename and delete entries in place.
import { useEffect, useMemo, useRef, useState, type KeyboardEvent, type MouseEvent } from "react";
import { openInIde } from "../../common/openInIde";
import type { RepositorySnapshot } from "../../repository/types";
import { useWorkingTree } from "../../store/repositoryControllers";
import { reviewDiff, useReviewDiff } from "../reviewController";
import { BrowserMenu, type OpenMenu } from "./BrowserMenu";
import type { BrowserMenuAction, BrowserMenuTarget } from "./browserMenu";
import { rowKey, rowKeyAction } from "./browserRows";
import { BrowserRowView, type Editing } from "./BrowserRowView";
import { BrowserSwitch } from "./BrowserSwitch";
import { draftMarks } from "./draftMarks";
import { LOAD_FAILED_TEXT } from "./fileBrowserStore";
import { fileBrowser, listModes, useFileBrowser, useListModes } from "./fileBrowserController";
import { parseFileFilter } from "./fileFilter";
import { ROW_HEIGHT_PX, useRowWindow } from "./rowWindow";
import { browserFiles, buildTree, isUnder, nameOf, PAGE_SIZE, type EntryKind } from "./fileTree";
import { prepareFiltering, shownFiles } from "./shownFiles";
import { treeLayout } from "./treeLayout";
import { useEntryRequests } from "./useEntryRequests";
import "./fileBrowser.css";

export const FILTER_PLACEHOLDER = "Filter files (text or /regex/)";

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
  const draft = useMemo(() => draftMarks(tree.path === path ? tree.entries : []), [tree.path, tree.entries, path]);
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

  useEntryRequests({ beginCreate, beginRename, remove });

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
    const action = rowKeyAction(event.key, at >= 0 ? drawn[at] : undefined, filter !== null);
    if (action === null) return;
    event.preventDefault();
    if (action.kind === "toggle") toggle(action.folder, action.open);
    else focusRow(Math.max(0, Math.min(layout.length - 1, index + action.by)));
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
        {/* The switch narrows a filter's results; without a filter every file is listed, the
            ignored ones marked, and the tooltip says so. */}
        <label className="file-browser-ignored" title="Applies to filter results. Without a filter every file is listed and ignored files are marked.">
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
          {drawn.map((row) => (
            <BrowserRowView
              key={rowKey(row)}
              row={row}
              editing={editing}
              submitting={state.submitting}
              filter={filter}
              selected={selected}
              onSubmit={submit}
              onCancel={() => setEditing(null)}
              onMore={(folder) => setLimits(new Map(limits).set(folder, (limits.get(folder) ?? PAGE_SIZE) + PAGE_SIZE))}
              onToggle={toggle}
              onOpenFile={openFile}
              openMenu={openMenu}
            />
          ))}
          <div style={{ height: (layout.length - endDrawn) * ROW_HEIGHT_PX }} aria-hidden="true" />
        </div>
      )}
      {menu && <BrowserMenu menu={menu} onAction={(action) => void runMenu(menu.target, action)} onDismiss={() => setMenu(null)} />}
    </aside>
  );
}
