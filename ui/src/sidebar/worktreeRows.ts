// The rows of the sidebar's worktree menu.
import type { WorktreeMenuRow } from "../common/WorktreeMenu";
import { samePath, type WorktreeRecord } from "../repository/types";
import { worktreeShortName } from "./sectionLayout";
import { shownName } from "../common/shownNames";

export interface SidebarWorktreeRow {
  worktree: WorktreeRecord;
  shortName: string;
  fullName: string;
  stale: boolean;
  openInTab: boolean;
  active: boolean;
  action: "Go to tab" | "Open in tab";
  actionDisabled: boolean;
  tooltip: string;
  removeLabel: string | null;
}

export function sidebarWorktreeRows(
  worktrees: readonly WorktreeRecord[],
  displayName: string,
  activeWorktreePath: string | null,
  openPaths: readonly string[],
): SidebarWorktreeRow[] {
  return worktrees.map((worktree, index) => {
    const stale = Boolean(worktree.stale);
    const openInTab = openPaths.some((path) => samePath(path, worktree.path));
    const active = samePath(worktree.path, activeWorktreePath);
    return {
      worktree,
      shortName: shownName(worktreeShortName(worktree.name, displayName)),
      fullName: shownName(worktree.name),
      stale,
      openInTab,
      active,
      action: openInTab ? "Go to tab" : "Open in tab",
      actionDisabled: active || stale || Boolean(worktree.prunable),
      tooltip: shownName(stale ? `Folder is missing: ${worktree.path}` : worktree.path),
      removeLabel:
        index === 0 || worktree.bare || active
          ? null
          : stale
            ? `Delete stale reference ${shownName(worktree.branch ?? worktree.name)}`
            : `Remove ${shownName(worktree.name)} worktree`,
    };
  });
}

// The row as the shared worktree menu draws it: short name, "stale", the full name in
// parentheses, the action unless it is the active worktree, and a check mark when open in a tab.
export function sidebarMenuRow(row: SidebarWorktreeRow): WorktreeMenuRow {
  return {
    worktree: row.worktree,
    parts: [
      { kind: "label", text: row.shortName },
      ...(row.stale ? [{ kind: "badge" as const, text: "stale" }] : []),
      { kind: "name", text: `(${row.fullName})` },
      ...(row.active ? [] : [{ kind: "badge" as const, text: row.action }]),
      ...(row.openInTab ? [{ kind: "check" as const }] : []),
    ],
    disabled: row.actionDisabled,
    tooltip: row.tooltip,
    remove: row.removeLabel ? { label: row.removeLabel, title: row.removeLabel } : null,
  };
}
