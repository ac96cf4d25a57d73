// What the background work on the other open tabs needs from the window around it: the tabs,
// their filters, and the kept views it reads and replaces.
import type { RepositorySnapshot, WorkingTreeStatusEntry } from "../repository/types";
import type { RepositoryViewSnapshot } from "../store/viewCache";
import type { KeptHistory } from "./warmUpRules";

export interface BackgroundTabsHost {
  tabs(): readonly RepositorySnapshot[];
  activePath(): string | null;
  workspaceVersion(): number;
  filterOf(path: string): string;
  pinnedOf(path: string): readonly string[];
  cachedView(path: string): RepositoryViewSnapshot | undefined;
  storeView(path: string, view: RepositoryViewSnapshot): void;
  keptHistory(path: string): KeptHistory | undefined;
  keepHistory(path: string, history: KeptHistory): void;
  /** The tab's snapshot, replaced when it changed; a tab closed meanwhile stays closed. */
  replaceTab(snapshot: RepositorySnapshot): void;
  /** The tab's dirty mark. */
  recordStatus(path: string, entries: readonly WorkingTreeStatusEntry[]): void;
}

/** The tabs the background work is for: every open one but the active one. */
export function backgroundTabs(host: BackgroundTabsHost): RepositorySnapshot[] {
  const active = host.activePath();
  return host.tabs().filter((tab) => tab.path !== active);
}

export const headCommitOf = (repository: RepositorySnapshot): string | null => (repository.head.kind === "unborn" ? null : (repository.head.commit ?? null));

export const isOpenInBackground = (host: BackgroundTabsHost, path: string): boolean =>
  host.activePath() !== path && host.tabs().some((tab) => tab.path === path);
