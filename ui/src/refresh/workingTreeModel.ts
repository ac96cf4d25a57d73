// What the interface derives from the working-tree status entries.
import type { WorkingTreeStatusEntry } from "../repository/types";

export function changeCount(entries: readonly WorkingTreeStatusEntry[]): number {
  return new Set(entries.filter((entry) => !entry.ignored).map((entry) => entry.path)).size;
}

export function isDirty(entries: readonly WorkingTreeStatusEntry[]): boolean {
  return entries.some((entry) => !entry.ignored);
}

// Same count and every field equal, so an unchanged reply keeps the shown list.
export function sameEntries(left: readonly WorkingTreeStatusEntry[], right: readonly WorkingTreeStatusEntry[]): boolean {
  if (left.length !== right.length) return false;
  return left.every((entry, index) => {
    const other = right[index];
    const fields = entry as unknown as Record<string, unknown>;
    const otherFields = other as unknown as Record<string, unknown>;
    const keys = new Set([...Object.keys(fields), ...Object.keys(otherFields)]);
    return [...keys].every((key) => fields[key] === otherFields[key]);
  });
}

export interface ChangeGroup {
  title: "Conflicts" | "Staged changes" | "Unstaged changes" | "Untracked files" | "Ignored files";
  entries: WorkingTreeStatusEntry[];
}

// The groups in screen order, each kept only when it holds something; an entry can be in
// several (staged and unstaged at once).
export function changeGroups(entries: readonly WorkingTreeStatusEntry[]): ChangeGroup[] {
  const groups: ChangeGroup[] = [
    { title: "Conflicts", entries: entries.filter((e) => e.conflicted) },
    { title: "Staged changes", entries: entries.filter((e) => e.staged && !e.conflicted) },
    { title: "Unstaged changes", entries: entries.filter((e) => e.unstaged && !e.untracked && !e.ignored && !e.conflicted) },
    { title: "Untracked files", entries: entries.filter((e) => e.untracked) },
    { title: "Ignored files", entries: entries.filter((e) => e.ignored) },
  ];
  return groups.filter((group) => group.entries.length > 0);
}

export function statusLetter(entry: WorkingTreeStatusEntry, group: ChangeGroup["title"]): string {
  switch (group) {
    case "Conflicts":
      return "U";
    case "Untracked files":
      return "?";
    case "Ignored files":
      return "!";
    case "Staged changes":
      return entry.indexStatus || "M";
    default:
      return entry.worktreeStatus || "M";
  }
}
