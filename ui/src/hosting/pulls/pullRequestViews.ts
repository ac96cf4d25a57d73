// The details panel's side and the pull-request diff open over the graph area (or the tab's
// table), each belonging to the owner of the panel it came from.
import { useSyncExternalStore } from "react";
import type { CommentLine } from "./detailsModel";
import type { PullRequestFilesPage } from "./pullRequestDetailRecords";

export interface PullRequestDiffState {
  owner: string;
  repository: string;
  number: number;
  url: string;
  page: PullRequestFilesPage;
  file: number;
  /** The comment line to bring into view, for a current thread with a side. */
  line: CommentLine | null;
  serial: number;
}

export interface PullRequestViewsState {
  side: "left" | "right";
  diff: PullRequestDiffState | null;
}

let state: PullRequestViewsState = { side: "right", diff: null };
let serial = 0;
const listeners = new Set<() => void>();

function update(next: Partial<PullRequestViewsState>): void {
  state = { ...state, ...next };
  for (const listener of [...listeners]) listener();
}

export const pullRequestViews = {
  get: () => state,
  subscribe(listener: () => void): () => void {
    listeners.add(listener);
    return () => listeners.delete(listener);
  },
  setSide: (side: "left" | "right") => update({ side }),
  openDiff: (diff: Omit<PullRequestDiffState, "serial">) => update({ diff: { ...diff, serial: ++serial } }),
  showFile: (file: number) => state.diff && update({ diff: { ...state.diff, file, line: null, serial: ++serial } }),
  closeDiff: () => update({ diff: null }),
};

export function usePullRequestViews(): PullRequestViewsState {
  return useSyncExternalStore(pullRequestViews.subscribe, pullRequestViews.get);
}
