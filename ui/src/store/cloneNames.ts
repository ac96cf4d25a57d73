// Names the clone dialog proposes.
import type { RecentRepository, RepositorySnapshot } from "../repository/types";

// The folder a clone of `url` gets by default ("" when the URL gives none).
export function cloneFolderName(url: string): string {
  let text = url.trim().replace(/\/+$/, "");
  const cut = text.search(/[?#]/);
  if (cut >= 0) text = text.slice(0, cut);
  const parts = text.split(/[/:]/).filter((part) => part.length > 0);
  const last = parts[parts.length - 1] ?? "";
  return last.replace(/\.git$/i, "");
}

// The folder that holds `path`, or null when the path has no parent to name.
export function parentFolder(path: string): string | null {
  const trimmed = path.replace(/[\\/]+$/, "");
  const cut = Math.max(trimmed.lastIndexOf("/"), trimmed.lastIndexOf("\\"));
  if (cut <= 0) return null;
  return trimmed.slice(0, cut);
}

const nonBlank = (text: string | null | undefined): text is string => typeof text === "string" && text.trim().length > 0;

export function initialCloneParent(
  lastCloneParent: string | null,
  active: RepositorySnapshot | null,
  recent: readonly RecentRepository[],
  defaultFolder: string | null,
): string {
  const candidates = [
    lastCloneParent,
    active ? parentFolder(active.path) : null,
    ...recent.map((entry) => parentFolder(entry.path)),
    defaultFolder,
  ];
  return candidates.find(nonBlank) ?? "";
}
