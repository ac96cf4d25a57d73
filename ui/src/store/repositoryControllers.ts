// The background work that follows the active repository: the working-tree refresh, the
// automatic fetch, the operation console's log, and the warm-up and status reads of the tabs in
// the background. Started while the repository view is shown.
import { useSyncExternalStore } from "react";
import { ConsoleStore, type ConsoleState } from "../console/consoleStore";
import { TerminalStore } from "../console/terminalStore";
import { onPreferenceChange, PREFERENCE_KEYS, readAutoFetchIntervalMinutes } from "../preferences/preferences";
import { AutoFetcher } from "../refresh/autoFetch";
import { startBackgroundTabs } from "../refresh/windowBackgroundTabs";
import { WorkingTreeRefresher, type WorkingTreeState } from "../refresh/workingTreeRefresh";
import type { RepositorySnapshot } from "../repository/types";
import { workspace } from "./workspace";

export const operationConsole = new ConsoleStore();
export const consoleTerminals = new TerminalStore({ openConsole: () => operationConsole.setOpen(true) });
export const workingTree = new WorkingTreeRefresher(workspace);
export const autoFetch = new AutoFetcher({
  store: workspace,
  refreshOperationLog: (path) => operationConsole.refreshOperationLog(path),
  refreshWorkingTree: () => void workingTree.refresh(true),
});

let running = 0;
let stopAll: (() => void) | null = null;

export function startRepositoryControllers(): () => void {
  running += 1;
  if (running === 1) {
    let active: RepositorySnapshot | null = null;
    let interval = readAutoFetchIntervalMinutes();
    const follow = () => {
      const next = workspace.getState().activeRepository;
      if (next?.path === active?.path) {
        active = next;
        return;
      }
      active = next;
      workingTree.setRepository(next);
      operationConsole.setRepository(next?.path ?? null);
      if (next) consoleTerminals.setActiveRepository(next.path);
      autoFetch.schedule(next, interval);
    };
    const unsubscribe = workspace.subscribe(follow);
    const unwatch = onPreferenceChange((key) => {
      if (key !== PREFERENCE_KEYS.autoFetchIntervalMinutes) return;
      const next = readAutoFetchIntervalMinutes();
      if (next === interval) return;
      interval = next;
      autoFetch.schedule(active, interval);
    });
    const nudge = () => workingTree.nudge();
    const onVisibility = () => {
      if (document.visibilityState === "visible") nudge();
    };
    window.addEventListener("focus", nudge);
    document.addEventListener("visibilitychange", onVisibility);
    follow();
    const stopBackgroundTabs = startBackgroundTabs();
    stopAll = () => {
      stopBackgroundTabs();
      unsubscribe();
      unwatch();
      window.removeEventListener("focus", nudge);
      document.removeEventListener("visibilitychange", onVisibility);
      workingTree.setRepository(null);
      workingTree.stop();
      operationConsole.setRepository(null);
      operationConsole.stop();
      autoFetch.stop();
    };
  }
  return () => {
    running -= 1;
    if (running === 0) {
      stopAll?.();
      stopAll = null;
    }
  };
}

export function useWorkingTree(): WorkingTreeState {
  return useSyncExternalStore(workingTree.subscribe, workingTree.getState, workingTree.getState);
}

export function useOperationConsole(): ConsoleState {
  return useSyncExternalStore(operationConsole.subscribe, operationConsole.getState, operationConsole.getState);
}
