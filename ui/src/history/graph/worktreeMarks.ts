// Which branches of the graph are checked out in a worktree other than the one shown, for the
// badge's worktree marker.
import { samePath, type WorktreeRecord } from "../../repository/types";

export interface WorktreeMark {
  name: string;
  path: string;
  /** A stale worktree: its folder is gone. */
  unavailable: boolean;
}

export type WorktreeMarks = ReadonlyMap<string, readonly WorktreeMark[]>;

export const NO_WORKTREE_MARKS: WorktreeMarks = new Map();

/** The other worktrees of each checked-out branch; the shown worktree and a bare entry mark none. */
export function worktreeMarksOf(worktrees: readonly WorktreeRecord[], shownPath: string | null): WorktreeMarks {
  const marks = new Map<string, WorktreeMark[]>();
  for (const worktree of worktrees) {
    if (!worktree.branch || worktree.bare || samePath(worktree.path, shownPath)) continue;
    const list = marks.get(worktree.branch) ?? [];
    list.push({ name: worktree.name, path: worktree.path, unavailable: worktree.stale === true });
    marks.set(worktree.branch, list);
  }
  return marks.size === 0 ? NO_WORKTREE_MARKS : marks;
}

/** The worktrees a badge's marker names: local branches only. */
export const worktreesOfReference = (marks: WorktreeMarks, kind: string, name: string, local: boolean): readonly WorktreeMark[] =>
  kind === "branch" && local ? (marks.get(name) ?? []) : [];
