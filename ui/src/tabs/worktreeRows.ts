// The rows of a tab group's worktree menu: the branch (or the name), the name beneath when the
// two differ, and whether the worktree can be reached, is open in a tab, or can be removed.
import type { WorktreeMenuRow, WorktreeRowPart } from "../common/WorktreeMenu";
import { samePath, type RepositorySnapshot, type WorktreeRecord } from "../repository/types";

export function tabWorktreeRows(
  worktrees: readonly WorktreeRecord[],
  repository: RepositorySnapshot,
  openPaths: readonly string[],
  activePath: string | null,
): WorktreeMenuRow[] {
  return worktrees.map((worktree, index) => {
    const label = worktree.branch || worktree.name;
    const unavailable = Boolean(worktree.stale || worktree.prunable);
    const open = openPaths.some((path) => samePath(path, worktree.path));
    const verb = unavailable ? "Unavailable" : open ? "Open" : "Go to";
    const differs = worktree.name !== label;
    const removable = index > 0 && !worktree.bare && !samePath(worktree.path, repository.worktreePath ?? repository.path);
    const parts: WorktreeRowPart[] = [{ kind: "label", text: label }];
    if (differs) parts.push({ kind: "name", text: worktree.name });
    if (unavailable) parts.push({ kind: "badge", text: "Unavailable" });
    else if (open) parts.push({ kind: "badge", text: "Open", check: true });
    return {
      worktree,
      parts,
      disabled: unavailable || samePath(worktree.path, activePath),
      tooltip: worktree.path,
      accessibleName: `${verb} ${label} worktree${differs ? ` (${worktree.name})` : ""}`,
      remove: !removable
        ? null
        : worktree.stale
          ? { label: `Delete stale reference for ${label}`, title: "Delete stale worktree reference" }
          : { label: `Remove ${worktree.name} worktree`, title: `Remove ${worktree.name}` },
    };
  });
}
