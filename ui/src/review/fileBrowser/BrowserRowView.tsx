// One row of the file browser: a folder, a file, the "more" button of a long folder, or a name
// being typed for a new or renamed entry.
import type { MouseEvent } from "react";
import type { BrowserMenuTarget } from "./browserMenu";
import { rowKey } from "./browserRows";
import { EntryNameRow } from "./EntryNameRow";
import type { FileFilter } from "./fileFilter";
import { fileTitle, moreText, stateLabel, type BrowserRow, type EntryKind } from "./fileTree";

const INDENT_PX = 14;

/** A name being typed: a new entry in a folder, or a new name for one. */
export type Editing = { kind: "create"; folder: string; entry: EntryKind } | { kind: "rename"; path: string; entry: EntryKind };

interface BrowserRowProps {
  row: BrowserRow;
  editing: Editing | null;
  submitting: boolean;
  filter: FileFilter | null;
  /** The file under review. */
  selected: string | null;
  onSubmit(name: string): Promise<boolean>;
  onCancel(): void;
  onMore(folder: string): void;
  onToggle(folder: string, open: boolean): void;
  onOpenFile(path: string): void;
  openMenu(target: BrowserMenuTarget): (event: MouseEvent) => void;
}

export function BrowserRowView({ row, editing, submitting, filter, selected, onSubmit, onCancel, onMore, onToggle, onOpenFile, openMenu }: BrowserRowProps) {
  const key = rowKey(row);
  const indent = { paddingLeft: 8 + row.depth * INDENT_PX };
  switch (row.kind) {
    case "create":
      return (
        <div className="file-browser-row editing" style={indent}>
          <EntryNameRow placeholder={row.entry === "file" ? "File name" : "Folder name"} initial="" submitting={submitting} onSubmit={onSubmit} onCancel={onCancel} />
        </div>
      );
    case "more":
      return (
        <div className="file-browser-row more" style={indent}>
          <button type="button" className="file-browser-more" data-row-key={key} onClick={() => onMore(row.folder)}>
            {moreText(row.remaining)}
          </button>
        </div>
      );
    case "folder": {
      const folder = row.folder;
      if (editing?.kind === "rename" && editing.path === folder.path) {
        return (
          <div className="file-browser-row editing" style={indent}>
            <EntryNameRow placeholder="Folder name" initial={folder.name} submitting={submitting} onSubmit={onSubmit} onCancel={onCancel} />
          </div>
        );
      }
      return (
        <div
          className={`file-browser-row folder${folder.tone ? ` tone-${folder.tone}` : ""}`}
          role="treeitem"
          aria-expanded={row.open}
          data-row-key={key}
          data-path={folder.path}
          tabIndex={-1}
          style={indent}
          onClick={() => onToggle(folder.path, !row.open)}
          onKeyDown={(event) => {
            if (event.key === "Enter" || event.key === " ") {
              event.preventDefault();
              onToggle(folder.path, !row.open);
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
          <div className="file-browser-row editing" style={indent}>
            <EntryNameRow placeholder="File name" initial={file.name} submitting={submitting} onSubmit={onSubmit} onCancel={onCancel} />
          </div>
        );
      }
      const isSelected = selected === file.path;
      return (
        <div
          className={`file-browser-row file state-${file.state}${isSelected ? " selected" : ""}`}
          role="treeitem"
          aria-selected={isSelected}
          data-row-key={key}
          data-path={file.path}
          tabIndex={-1}
          style={indent}
          title={fileTitle(file)}
          onClick={() => onOpenFile(file.path)}
          onKeyDown={(event) => {
            if (event.key === "Enter") {
              event.preventDefault();
              onOpenFile(file.path);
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
