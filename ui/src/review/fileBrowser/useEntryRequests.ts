// Create, rename and delete requests that other views send the file browser as window events.
import { useEffect, useRef } from "react";
import { BEGIN_CREATE_FILE_EVENT, BEGIN_CREATE_FOLDER_EVENT, BEGIN_RENAME_ENTRY_EVENT, DELETE_ENTRY_EVENT } from "../../shell/windowEvents";
import type { EntryKind } from "./fileTree";

export interface EntryRequests {
  beginCreate(folder: string, entry: EntryKind): void;
  beginRename(entryPath: string, entry: EntryKind): void;
  remove(entryPath: string, isDirectory: boolean): Promise<void>;
}

/** Listens once; each request goes to the handlers of the latest render. */
export function useEntryRequests(handlers: EntryRequests): void {
  const handlersRef = useRef(handlers);
  handlersRef.current = handlers;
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
}
