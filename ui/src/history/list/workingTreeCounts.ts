// The uncommitted-changes row's figures from the working-tree entries.
import type { WorkingTreeStatusEntry } from "../../repository/types";
import type { GraphWorkingTree } from "../graph/CommitGraphView";

const sum = (values: readonly (number | null | undefined)[]): number | null =>
  values.some((value) => typeof value !== "number") ? null : values.reduce<number>((total, value) => total + (value as number), 0);

export function graphWorkingTree(entries: readonly WorkingTreeStatusEntry[]): GraphWorkingTree | null {
  const shown = entries.filter((entry) => !entry.ignored);
  if (shown.length === 0) return null;
  // A conflicted file belongs to the unstaged side only: its index holds stages, not a staged change.
  const staged = shown.filter((entry) => entry.staged && !entry.conflicted);
  const unstaged = shown.filter((entry) => entry.conflicted || entry.unstaged || entry.untracked);
  return {
    changeCount: shown.length,
    stagedFiles: staged.length,
    unstagedFiles: unstaged.length,
    stagedAdditions: sum(staged.map((entry) => entry.stagedAdditions)),
    stagedDeletions: sum(staged.map((entry) => entry.stagedDeletions)),
    unstagedAdditions: sum(unstaged.map((entry) => entry.unstagedAdditions)),
    unstagedDeletions: sum(unstaged.map((entry) => entry.unstagedDeletions)),
  };
}
