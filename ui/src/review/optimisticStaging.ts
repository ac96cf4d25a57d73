// The entries as a confirmed stage or unstage leaves them, shown until the status is read again.
import type { WorkingTreeStatusEntry } from "../repository/types";

/** Whether the path is one of `paths` or lies in a folder of them: its folders looked up, not every path. */
export function coveredBy(paths: ReadonlySet<string>): (path: string) => boolean {
  return (path) => {
    for (let end = path.length; end > 0; end = path.lastIndexOf("/", end - 1)) {
      if (paths.has(path.slice(0, end))) return true;
    }
    return false;
  };
}

/** `paths` null means every path (stage all). Ignored entries stay as they are. */
export function confirmedStaging(
  entries: readonly WorkingTreeStatusEntry[],
  paths: readonly string[] | null,
  staged: boolean,
): WorkingTreeStatusEntry[] {
  const covered = paths === null ? () => true : coveredBy(new Set(paths));
  const touched = (entry: WorkingTreeStatusEntry) => !entry.ignored && covered(entry.path);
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
