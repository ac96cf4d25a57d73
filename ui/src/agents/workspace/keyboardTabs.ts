// The shortcuts' moves over the combined list: rotating to the next or previous tab, and closing
// the active one.
import type { CombinedAgentTab } from "./agentWorkspaceTypes";

/** The next (1) or previous (−1) tab, wrapping; from an unknown tab forward is the first, backward the last. Needs two tabs. */
export function rotatedTab(list: readonly CombinedAgentTab[], activeId: number | null, direction: -1 | 1): number | null {
  if (list.length < 2) return null;
  const index = list.findIndex((entry) => entry.tab.id === activeId);
  if (index < 0) return (direction === 1 ? list[0] : list[list.length - 1]).tab.id;
  return list[(index + direction + list.length) % list.length].tab.id;
}

/** Whether the shortcut may close the active tab: pinned tabs stay unless they have an empty origin. */
export function closableByShortcut(list: readonly CombinedAgentTab[], activeId: number | null): CombinedAgentTab | null {
  const entry = list.find((candidate) => candidate.tab.id === activeId);
  if (!entry || (entry.pinned && !entry.tab.emptyOrigin)) return null;
  return entry;
}

/** The tab active after the shortcut closed one: the last remaining tab. */
export function activeAfterShortcutClose(list: readonly CombinedAgentTab[], closedId: number): number | null {
  const remaining = list.filter((entry) => entry.tab.id !== closedId);
  return remaining[remaining.length - 1]?.tab.id ?? null;
}

/** The tab active after a close from the header: the one before it, else the first remaining. */
export function activeAfterClose(list: readonly CombinedAgentTab[], activeId: number | null, closedId: number): number | null {
  const remaining = list.filter((entry) => entry.tab.id !== closedId);
  if (activeId !== closedId) return remaining.some((entry) => entry.tab.id === activeId) ? activeId : (remaining[remaining.length - 1]?.tab.id ?? null);
  const index = list.findIndex((entry) => entry.tab.id === closedId);
  return (remaining[index - 1] ?? remaining[0])?.tab.id ?? null;
}
