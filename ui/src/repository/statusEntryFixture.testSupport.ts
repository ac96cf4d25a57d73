// A working-tree status entry for tests, every field the backend writes: an unstaged change to
// a tracked file unless told otherwise.
import type { WorkingTreeStatusEntry } from "./types";

export const statusEntry = (path: string, over: Partial<WorkingTreeStatusEntry> = {}): WorkingTreeStatusEntry => ({
  path,
  oldPath: null,
  indexStatus: null,
  worktreeStatus: null,
  staged: false,
  unstaged: true,
  untracked: false,
  conflicted: false,
  ignored: false,
  submodule: false,
  stagedAdditions: null,
  stagedDeletions: null,
  unstagedAdditions: null,
  unstagedDeletions: null,
  ...over,
});
