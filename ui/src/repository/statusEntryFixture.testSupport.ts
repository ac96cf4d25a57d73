// A working-tree status entry for tests, every field the backend writes: an unstaged change to
// a tracked file unless told otherwise; and the status reply that lists entries.
import type { WorkingTreeStatus } from "../ipc/generated/commandResults";
import type { RepositorySnapshot, WorkingTreeStatusEntry } from "./types";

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

export const statusReply = (repository: RepositorySnapshot, entries: WorkingTreeStatusEntry[], generation = 0, countsPending = false): WorkingTreeStatus => ({
  contractVersion: 1,
  generation,
  repository,
  entries,
  countsPending,
});
