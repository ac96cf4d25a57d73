// An in-memory window for the background-tab tables: tabs, the active one, filters, kept views
// and rows, and what the work replaced.
import type { RepositorySnapshot, WorkingTreeStatusEntry } from "../repository/types";
import { repositorySnapshot } from "../repository/snapshotFixture.testSupport";
import { INITIAL_VIEW, type RepositoryViewSnapshot } from "../store/viewCache";
import type { BackgroundTabsHost } from "./backgroundTabs";
import type { KeptHistory } from "./warmUpRules";
import { statusEntry } from "../repository/statusEntryFixture.testSupport";

export const HEAD = "1".repeat(40);

export const change = (path: string): WorkingTreeStatusEntry => statusEntry(path);

export class FakeWindow implements BackgroundTabsHost {
  tabList: RepositorySnapshot[];
  active: string | null;
  version = 0;
  filters = new Map<string, string>();
  views = new Map<string, RepositoryViewSnapshot>();
  rows = new Map<string, KeptHistory>();
  dirty = new Map<string, number>();
  replaced: RepositorySnapshot[] = [];

  constructor(paths: string[], active: string | null = paths[0] ?? null, over: Record<string, Partial<RepositorySnapshot>> = {}) {
    this.tabList = paths.map((path) => repositorySnapshot(path, over[path] ?? {}));
    this.active = active;
  }

  tabs = () => this.tabList;
  activePath = () => this.active;
  workspaceVersion = () => this.version;
  filterOf = (path: string) => this.filters.get(path) ?? "";
  pinnedOf = () => ["main"];
  cachedView = (path: string) => this.views.get(path);
  storeView = (path: string, view: RepositoryViewSnapshot) => void this.views.set(path, view);
  keptHistory = (path: string) => this.rows.get(path);
  keepHistory = (path: string, history: KeptHistory) => void this.rows.set(path, history);
  replaceTab = (snapshot: RepositorySnapshot) => {
    this.replaced.push(snapshot);
  };
  recordStatus = (path: string, entries: readonly WorkingTreeStatusEntry[]) => void this.dirty.set(path, entries.filter((entry) => !entry.ignored).length);

  viewWith(path: string, patch: Partial<RepositoryViewSnapshot>): void {
    this.views.set(path, { ...INITIAL_VIEW, ...patch });
  }
}
