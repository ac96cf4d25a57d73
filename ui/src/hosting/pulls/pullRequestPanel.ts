// Which pull request's details panel is open and whose it is: the pull-request tab's own, or a
// repository view's (by its path). The table opens it; the panel reads and closes it.
import { useSyncExternalStore } from "react";
import type { PullRequestListItem } from "./pullRequestRecords";

export const PULL_REQUEST_TAB_OWNER = "pull-request-tab";

export interface PullRequestPanelRequest {
  /** PULL_REQUEST_TAB_OWNER, or the path of the repository whose view opened it. */
  owner: string;
  /** The row the panel was opened from; its `updatedAt` is the caches' revision. */
  item: PullRequestListItem;
}

let current: PullRequestPanelRequest | null = null;
const listeners = new Set<() => void>();

function set(next: PullRequestPanelRequest | null): void {
  current = next;
  for (const listener of [...listeners]) listener();
}

export const pullRequestPanel = {
  get: () => current,
  subscribe(listener: () => void): () => void {
    listeners.add(listener);
    return () => listeners.delete(listener);
  },
  open: (request: PullRequestPanelRequest) => set(request),
  close: () => set(null),
  /** Closes the panel when it belongs to this owner. */
  closeFor(owner: string): void {
    if (current?.owner === owner) set(null);
  },
};

export function usePullRequestPanel(owner: string): PullRequestPanelRequest | null {
  const request = useSyncExternalStore(pullRequestPanel.subscribe, pullRequestPanel.get);
  return request?.owner === owner ? request : null;
}
