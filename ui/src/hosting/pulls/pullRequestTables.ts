// Where the pull-request tables are open: the pull-request tab (open and active flags kept
// across restarts) and a repository's table over its graph pane.
import { useSyncExternalStore } from "react";
import { readPullRequestTab, writePullRequestTab, type PullRequestTabState } from "../../preferences/preferences";

export interface RepositoryTable {
  path: string;
  repository: string;
}

interface TablesState {
  tab: PullRequestTabState;
  repository: RepositoryTable | null;
}

let state: TablesState = { tab: readPullRequestTab(), repository: null };
const listeners = new Set<() => void>();

function update(next: Partial<TablesState>): void {
  state = { ...state, ...next };
  if (next.tab) writePullRequestTab(next.tab);
  for (const listener of [...listeners]) listener();
}

export const pullRequestTables = {
  get: () => state,
  subscribe(listener: () => void): () => void {
    listeners.add(listener);
    return () => listeners.delete(listener);
  },
  openTab: () => update({ tab: { open: true, active: true } }),
  activateTab: () => update({ tab: { open: true, active: true } }),
  leaveTab: () => {
    if (state.tab.active) update({ tab: { open: state.tab.open, active: false } });
  },
  closeTab: () => update({ tab: { open: false, active: false } }),
  openRepository: (table: RepositoryTable) => update({ repository: table }),
  closeRepository: () => update({ repository: null }),
};

export function usePullRequestTables(): TablesState {
  return useSyncExternalStore(pullRequestTables.subscribe, pullRequestTables.get);
}
