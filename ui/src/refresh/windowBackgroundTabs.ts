// The window's background-tab work: the warm-up and the other tabs' status reads, over the
// window's workspace, history rows and filters.
import { listStashes, queryCommitHistory, queryRepositoryReferences, queryWorkingTreeStatus } from "../ipc";
import { historyFilters } from "../history/filter/historyFilters";
import { keepRows, keptRows } from "../history/list/historyController";
import { readPinnedBranches } from "../preferences/preferences";
import { workspace } from "../store/workspace";
import type { BackgroundTabsHost } from "./backgroundTabs";
import { OtherTabsStatus } from "./otherTabsStatus";
import { TabWarmUp } from "./tabWarmUp";

const host: BackgroundTabsHost = {
  tabs: () => workspace.getState().tabs,
  activePath: () => workspace.getState().activeRepository?.path ?? null,
  workspaceVersion: () => workspace.getState().invalidation.workspace,
  filterOf: (path) => historyFilters.appliedText(path),
  pinnedOf: (path) => readPinnedBranches()[path] ?? [],
  cachedView: (path) => workspace.cachedView(path)?.view,
  storeView: (path, view) => workspace.setCachedView(path, view),
  keptHistory: keptRows,
  keepHistory: keepRows,
  replaceTab: (snapshot) => workspace.replaceBackgroundTab(snapshot),
  recordStatus: (path, entries) => workspace.recordWorkingTreeSnapshot(path, entries),
};

export const tabWarmUp = new TabWarmUp(host, { queryRepositoryReferences, queryCommitHistory, queryWorkingTreeStatus, listStashes });

export const otherTabs = new OtherTabsStatus(host);

/** Follows the workspace and the filters until the returned stop is called. */
export function startBackgroundTabs(): () => void {
  const changed = () => {
    tabWarmUp.changed();
    otherTabs.changed();
  };
  const unsubscribeWorkspace = workspace.subscribe(changed);
  const unsubscribeFilters = historyFilters.subscribe(changed);
  changed();
  return () => {
    unsubscribeWorkspace();
    unsubscribeFilters();
    tabWarmUp.stop();
    otherTabs.stop();
  };
}
