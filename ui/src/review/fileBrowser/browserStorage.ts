// What the repository file browser keeps across restarts, per repository path: which mode the
// review pane's file list was in, and which folders were open. Anything else stored under the
// keys is dropped on reading; storage failures read as nothing stored.
import { storageGetJson, storageSetJson } from "../../preferences/storage";

export type FileListMode = "commit" | "repository";

export const FILE_BROWSER_MODE_KEY = "vellumark.repository-file-browser-mode.v1";
export const FILE_BROWSER_FOLDERS_KEY = "vellumark.repository-file-browser-folders.v1";

const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);

export function readModes(): Record<string, FileListMode> {
  const stored = storageGetJson(FILE_BROWSER_MODE_KEY);
  const modes: Record<string, FileListMode> = {};
  if (!isRecord(stored)) return modes;
  for (const [path, mode] of Object.entries(stored)) {
    if (mode === "commit" || mode === "repository") modes[path] = mode;
  }
  return modes;
}

export const readMode = (repository: string): FileListMode | null => readModes()[repository] ?? null;

export function storeMode(repository: string, mode: FileListMode): void {
  storageSetJson(FILE_BROWSER_MODE_KEY, { ...readModes(), [repository]: mode });
}

export function readAllFolders(): Record<string, string[]> {
  const stored = storageGetJson(FILE_BROWSER_FOLDERS_KEY);
  const folders: Record<string, string[]> = {};
  if (!isRecord(stored)) return folders;
  for (const [path, list] of Object.entries(stored)) {
    if (Array.isArray(list)) folders[path] = [...new Set(list.filter((item): item is string => typeof item === "string"))];
  }
  return folders;
}

export const readFolders = (repository: string): string[] => readAllFolders()[repository] ?? [];

export function storeFolders(repository: string, folders: Iterable<string>): void {
  storageSetJson(FILE_BROWSER_FOLDERS_KEY, { ...readAllFolders(), [repository]: [...new Set(folders)].sort() });
}
