// The file browser's rows as the list draws them: a key for each, and what a key on a focused
// row does.
import type { BrowserRow } from "./fileTree";

/** A key per row, stable while the row stands for the same entry. */
export const rowKey = (row: BrowserRow): string => {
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

export type RowKeyAction = { kind: "toggle"; folder: string; open: boolean } | { kind: "step"; by: 1 | -1 } | null;

/** Left or h closes an open folder (not while filtering), right or l opens one, up, down, k and j move. */
export function rowKeyAction(key: string, row: BrowserRow | undefined, filtering: boolean): RowKeyAction {
  if ((key === "ArrowLeft" || key === "h") && row?.kind === "folder" && row.open && !filtering) return { kind: "toggle", folder: row.folder.path, open: false };
  if ((key === "ArrowRight" || key === "l") && row?.kind === "folder" && !row.open) return { kind: "toggle", folder: row.folder.path, open: true };
  if (key === "ArrowDown" || key === "j") return { kind: "step", by: 1 };
  if (key === "ArrowUp" || key === "k") return { kind: "step", by: -1 };
  return null;
}
