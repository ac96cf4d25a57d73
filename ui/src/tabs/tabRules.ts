// How repository tabs are grouped, coloured, labelled, closed and reordered.
import type { RepositorySnapshot } from "../repository/types";

export type RepositoryTab = Pick<RepositorySnapshot, "path" | "name"> &
  Partial<Pick<RepositorySnapshot, "worktreePath" | "gitDirectory" | "gitCommonDirectory">>;

export const WORKTREE_TAB_COLORS = [
  "#49c4ff",
  "#b998ff",
  "#42d392",
  "#f6c85f",
  "#ff8a65",
  "#f06292",
  "#4dd0e1",
  "#a5d66a",
] as const;

export const TAB_REORDER_DRAG_THRESHOLD_PX = 5;
export const PULL_REQUESTS_TAB_KEY = "vellumark:pull-requests-tab";
export const TAB_NAME_MAX_LENGTH = 128;

export function groupKeyOf(tab: RepositoryTab): string {
  return tab.gitCommonDirectory || tab.gitDirectory || tab.path;
}

export function isDefaultWorktree(tab: RepositoryTab): boolean {
  return Boolean(tab.gitDirectory) && tab.gitDirectory === tab.gitCommonDirectory;
}

export function groupColorIndex(key: string): number {
  let hash = 0;
  for (let i = 0; i < key.length; i += 1) hash = (Math.imul(hash, 31) + key.charCodeAt(i)) >>> 0;
  return hash % WORKTREE_TAB_COLORS.length;
}

export interface TabGroup<T extends RepositoryTab> {
  key: string;
  color: string;
  tabs: T[];
}

// Groups in the order of their first tab; tabs inside a group keep list order.
export function groupTabs<T extends RepositoryTab>(tabs: readonly T[]): TabGroup<T>[] {
  const groups = new Map<string, TabGroup<T>>();
  for (const tab of tabs) {
    const key = groupKeyOf(tab);
    let group = groups.get(key);
    if (!group) {
      group = { key, color: WORKTREE_TAB_COLORS[groupColorIndex(key)], tabs: [] };
      groups.set(key, group);
    }
    group.tabs.push(tab);
  }
  return [...groups.values()];
}

export function visualOrder<T extends RepositoryTab>(tabs: readonly T[]): T[] {
  return groupTabs(tabs).flatMap((group) => group.tabs);
}

export function upsertTab<T extends RepositoryTab>(tabs: readonly T[], repository: T): T[] {
  const index = tabs.findIndex((tab) => tab.path === repository.path);
  if (index < 0) return [...tabs, repository];
  const next = [...tabs];
  next[index] = repository;
  return next;
}

export function closeTabRule<T extends RepositoryTab>(
  tabs: readonly T[],
  activePath: string | null,
  closingPath: string,
): { tabs: T[]; active: T | null } {
  const index = tabs.findIndex((tab) => tab.path === closingPath);
  if (index < 0) {
    return { tabs: [...tabs], active: tabs.find((tab) => tab.path === activePath) ?? tabs[0] ?? null };
  }
  const remaining = tabs.filter((_, i) => i !== index);
  if (closingPath !== activePath) {
    return { tabs: remaining, active: remaining.find((tab) => tab.path === activePath) ?? null };
  }
  return { tabs: remaining, active: remaining[index] ?? remaining[remaining.length - 1] ?? null };
}

export function reorderTabs<T extends RepositoryTab>(tabs: readonly T[], sourcePath: string, targetPath: string): T[] {
  const source = tabs.find((tab) => tab.path === sourcePath);
  const target = tabs.find((tab) => tab.path === targetPath);
  if (sourcePath === targetPath || !source || !target) return [...tabs];
  const groups = groupTabs(tabs);
  const sourceKey = groupKeyOf(source);
  const targetKey = groupKeyOf(target);
  if (sourceKey === targetKey) {
    const group = groups.find((g) => g.key === sourceKey)!;
    const targetIndex = group.tabs.indexOf(target);
    const without = group.tabs.filter((tab) => tab !== source);
    without.splice(targetIndex, 0, source);
    group.tabs = without;
    return groups.flatMap((g) => g.tabs);
  }
  const moving = groups.find((g) => g.key === sourceKey)!;
  const rest = groups.filter((g) => g !== moving);
  rest.splice(
    rest.findIndex((g) => g.key === targetKey),
    0,
    moving,
  );
  return rest.flatMap((g) => g.tabs);
}

function trimSeparators(text: string): string {
  return text.replace(/[\\/]+$/, "");
}

// The group's repository name: its default worktree's name, else the common git
// directory's last component without ".git".
export function groupRepositoryName(group: readonly RepositoryTab[]): string {
  const main = group.find(isDefaultWorktree);
  if (main) return main.name;
  const common = trimSeparators(group[0]?.gitCommonDirectory ?? "").replace(/[\\/]\.git$/, "");
  const parts = common.split(/[\\/]/).filter(Boolean);
  return parts[parts.length - 1] ?? group[0]?.name ?? "";
}

// The name with the repository name taken off the front (as-is, then with non-alphanumeric
// runs as "_", then as "-"), or null when no variant leaves anything.
export function stripRepositoryPrefix(name: string, repositoryName: string): string | null {
  const variants = [repositoryName, repositoryName.replace(/[^A-Za-z0-9]+/g, "_"), repositoryName.replace(/[^A-Za-z0-9]+/g, "-")];
  for (const variant of variants) {
    if (!variant || !name.toLowerCase().startsWith(variant.toLowerCase())) continue;
    const rest = name.slice(variant.length).replace(/^[-_\s.]+/, "");
    if (rest.length > 0) return rest;
  }
  return null;
}

export function defaultTabLabel(tab: RepositoryTab, group: readonly RepositoryTab[]): string {
  if (group.length <= 1) return tab.name;
  const repositoryName = groupRepositoryName(group);
  if (isDefaultWorktree(tab)) return repositoryName;
  return stripRepositoryPrefix(tab.name, repositoryName) ?? tab.name;
}

export function tabLabel(
  tab: RepositoryTab,
  group: readonly RepositoryTab[],
  customNames: Readonly<Record<string, string>>,
): string {
  return customNames[tab.path] ?? defaultTabLabel(tab, group);
}

// What a rename stores: the trimmed text, or null (drop the custom name) for blanks or the
// default label.
export function renamedTabName(text: string, defaultLabel: string): string | null {
  const trimmed = text.slice(0, TAB_NAME_MAX_LENGTH).trim();
  if (trimmed.length === 0 || trimmed === defaultLabel) return null;
  return trimmed;
}

export function isDragDistance(dx: number, dy: number): boolean {
  return Math.hypot(dx, dy) >= TAB_REORDER_DRAG_THRESHOLD_PX;
}

// Where the drop marker stands on the target while dragging.
export function dropSide(tabs: readonly RepositoryTab[], sourcePath: string, targetPath: string): "before" | "after" {
  const order = visualOrder(tabs);
  const source = order.findIndex((tab) => tab.path === sourcePath);
  const target = order.findIndex((tab) => tab.path === targetPath);
  if (source < 0 || target < 0) return "before";
  const sameGroup = groupKeyOf(order[source]) === groupKeyOf(order[target]);
  return sameGroup && source < target ? "after" : "before";
}

// The tab context menu's position for a press at (x, y).
export function contextMenuPosition(
  x: number,
  y: number,
  windowWidth: number,
  windowHeight: number,
  pullRequestTab: boolean,
): { left: number; top: number } {
  return {
    left: Math.max(0, Math.min(x, windowWidth - 190)),
    top: Math.max(0, Math.min(y, windowHeight - (pullRequestTab ? 90 : 265))),
  };
}

// The worktree popup below its button, kept inside the window.
export function worktreePopupPosition(
  buttonLeft: number,
  buttonBottom: number,
  windowWidth: number,
  windowHeight: number,
): { left: number; top: number } {
  const left = Math.max(4, Math.min(buttonLeft, windowWidth - 328, windowWidth - 4));
  const top = Math.max(4, Math.min(buttonBottom, windowHeight - 112, windowHeight - 4));
  return { left, top };
}

// Whether a group offers its worktrees button.
export function groupHasWorktreeButton(
  group: readonly RepositoryTab[],
  activeRepositoryPath: string | null,
  activeWorktreeCount: number,
): boolean {
  if (group.length > 1) return true;
  if (group.some((tab) => !isDefaultWorktree(tab) && Boolean(tab.gitCommonDirectory))) return true;
  return activeWorktreeCount > 1 && group.some((tab) => tab.path === activeRepositoryPath);
}

// Where two tabs read the same, a muted hint beside each tells them apart: the nearest parent
// folders that differ ("work" for /home/u/work/alpha against "clones" for /tmp/clones/alpha).
// The label itself stays as it is.
export function tabLabelHints(entries: readonly { path: string; label: string }[]): Map<string, string> {
  const hints = new Map<string, string>();
  const byLabel = new Map<string, { path: string; label: string }[]>();
  for (const entry of entries) {
    const key = entry.label.toLowerCase();
    byLabel.set(key, [...(byLabel.get(key) ?? []), entry]);
  }
  for (const same of byLabel.values()) {
    if (same.length < 2) continue;
    const parents = same.map((entry) => trimSeparators(entry.path).split(/[\\/]/).filter(Boolean).slice(0, -1));
    const depth = Math.max(...parents.map((parts) => parts.length));
    let taken = 1;
    while (taken < depth) {
      const shown = parents.map((parts) => parts.slice(-taken).join("/"));
      if (new Set(shown).size === shown.length) break;
      taken += 1;
    }
    same.forEach((entry, index) => {
      const hint = parents[index].slice(-taken).join("/");
      if (hint) hints.set(entry.path, hint);
    });
  }
  return hints;
}
