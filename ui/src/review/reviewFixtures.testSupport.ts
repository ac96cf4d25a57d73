// Working-tree entries for the review's tests: an unstaged change unless told otherwise.
import type { WorkingTreeStatusEntry } from "../repository/types";
import { statusEntry } from "../repository/statusEntryFixture.testSupport";

export const entry = (path: string, over: Partial<WorkingTreeStatusEntry> = {}): WorkingTreeStatusEntry =>
  statusEntry(path, { worktreeStatus: "M", unstagedAdditions: 1, unstagedDeletions: 0, ...over });

export const staged = (path: string, over: Partial<WorkingTreeStatusEntry> = {}) =>
  entry(path, { indexStatus: "M", worktreeStatus: null, staged: true, unstaged: false, stagedAdditions: 2, stagedDeletions: 1, unstagedAdditions: null, unstagedDeletions: null, ...over });
export const untracked = (path: string) =>
  entry(path, { worktreeStatus: null, unstaged: false, untracked: true, unstagedAdditions: 3, unstagedDeletions: 0 });
export const conflicted = (path: string) =>
  entry(path, { indexStatus: "U", worktreeStatus: "U", unstaged: false, conflicted: true, unstagedAdditions: null, unstagedDeletions: null });
export const ignored = (path: string) => entry(path, { worktreeStatus: null, unstaged: false, ignored: true });
