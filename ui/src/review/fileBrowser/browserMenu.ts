// The right-click menu of a browser entry, or of a folder level's empty space (the level's
// folder; the top level has no entry to rename or delete).
import type { EntryKind } from "./fileTree";

export type BrowserMenuTarget = { kind: EntryKind; path: string };

export type BrowserMenuAction = "openInIde" | "rename" | "newFile" | "newFolder" | "delete";

export function browserMenuEntries(target: BrowserMenuTarget): { label: string; action: BrowserMenuAction }[] {
  const top = target.path === "";
  return [
    { label: "Open project and go to file", action: "openInIde" as const },
    ...(top ? [] : [{ label: "Rename", action: "rename" as const }]),
    ...(target.kind === "folder"
      ? [
          { label: "New file", action: "newFile" as const },
          { label: "New folder", action: "newFolder" as const },
        ]
      : []),
    ...(top ? [] : [{ label: "Delete", action: "delete" as const }]),
  ];
}
