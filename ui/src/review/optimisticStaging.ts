// The entries as a confirmed stage or unstage leaves them, shown until the status is read again.
import type { WorkingTreeStatusEntry } from "../repository/types";
import { isUnder } from "./draftBuckets";

/** `paths` null means every path (stage all). Ignored entries stay as they are. */
export function confirmedStaging(
  entries: readonly WorkingTreeStatusEntry[],
  paths: readonly string[] | null,
  staged: boolean,
): WorkingTreeStatusEntry[] {
  const touched = (entry: WorkingTreeStatusEntry) => !entry.ignored && (paths === null || paths.some((path) => isUnder(entry.path, path)));
  return entries.map((entry) => {
    if (!touched(entry)) return entry;
    if (staged) {
      return {
        ...entry,
        staged: true,
        unstaged: false,
        untracked: false,
        stagedAdditions: entry.stagedAdditions ?? entry.unstagedAdditions ?? null,
        stagedDeletions: entry.stagedDeletions ?? entry.unstagedDeletions ?? null,
        unstagedAdditions: null,
        unstagedDeletions: null,
      };
    }
    return {
      ...entry,
      staged: false,
      unstaged: true,
      unstagedAdditions: entry.unstagedAdditions ?? entry.stagedAdditions ?? null,
      unstagedDeletions: entry.unstagedDeletions ?? entry.stagedDeletions ?? null,
      stagedAdditions: null,
      stagedDeletions: null,
    };
  });
}
