// Moving through a section's rows by keyboard, and where the selection goes when the selected
// file leaves its section.
import type { SectionRow } from "./draftBuckets";

export const rowKey = (row: SectionRow): string => (row.kind === "folder" ? `folder:${row.folder.path}` : `file:${row.file.path}`);

/** The file shown after or else before `path` once it has left the rows, or null. */
export function neighbourFile(rows: readonly SectionRow[], path: string): string | null {
  const files = rows.flatMap((row) => (row.kind === "file" ? [row.file.path] : []));
  const index = files.indexOf(path);
  if (index < 0) return null;
  return files[index + 1] ?? files[index - 1] ?? null;
}

export type SectionKeyStep =
  | { kind: "move"; key: string }
  | { kind: "fold"; folder: string; open: boolean }
  | { kind: "none" };

/** ArrowUp/ArrowDown or k/j move; on a folder ArrowLeft or h closes it, ArrowRight or l opens it. */
export function sectionKey(rows: readonly SectionRow[], focusedKey: string | null, key: string): SectionKeyStep {
  const index = focusedKey === null ? -1 : rows.findIndex((row) => rowKey(row) === focusedKey);
  if (key === "ArrowDown" || key === "j" || key === "ArrowUp" || key === "k") {
    if (rows.length === 0) return { kind: "none" };
    const down = key === "ArrowDown" || key === "j";
    const next = index < 0 ? 0 : Math.min(Math.max(index + (down ? 1 : -1), 0), rows.length - 1);
    return { kind: "move", key: rowKey(rows[next]) };
  }
  const row = rows[index];
  if (row?.kind !== "folder") return { kind: "none" };
  if ((key === "ArrowLeft" || key === "h") && row.open) return { kind: "fold", folder: row.folder.path, open: false };
  if ((key === "ArrowRight" || key === "l") && !row.open) return { kind: "fold", folder: row.folder.path, open: true };
  return { kind: "none" };
}
