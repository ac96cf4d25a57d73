// The records the backend sends about repositories: the command contract's own, by the names
// the interface reads them by.
import type { BranchHead, DetachedHead, UnbornHead, WorktreeListEntry } from "../ipc/generated/commandResults";

export type {
  GitOperationLogEntry,
  LaunchFailure,
  OpenedRepositoryState,
  RecentRepository,
  RepositoryActionResult,
  RepositoryBootstrapState,
  RepositoryRemote,
  RepositorySnapshot,
  WorkingTreeStatusEntry,
} from "../ipc/generated/commandResults";

export type RepositoryHead = BranchHead | DetachedHead | UnbornHead;

/** A row of `list_worktrees` as the views read it: the path and name, the rest when known. */
export type WorktreeRecord = Pick<WorktreeListEntry, "path" | "name"> & Partial<WorktreeListEntry>;

// A path compared the same whichever separator the platform wrote.
export function samePath(left: string | null | undefined, right: string | null | undefined): boolean {
  if (left == null || right == null) return false;
  return left.replace(/\\/g, "/") === right.replace(/\\/g, "/");
}
