// Working-tree status entries for the turn-change tests.
import type { WorkingTreeStatusEntry } from "../../ipc/generated/commandResults";

export function statusEntry(path: string, fields: Partial<WorkingTreeStatusEntry> = {}): WorkingTreeStatusEntry {
  return {
    path,
    oldPath: null,
    indexStatus: null,
    worktreeStatus: "M",
    staged: false,
    unstaged: true,
    untracked: false,
    conflicted: false,
    ignored: false,
    submodule: false,
    stagedAdditions: null,
    stagedDeletions: null,
    unstagedAdditions: 1,
    unstagedDeletions: 1,
    ...fields,
  };
}
