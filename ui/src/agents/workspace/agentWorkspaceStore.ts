// The agent column's state for the whole window: the model's steps applied to the selection and
// the open repositories, the combined list and its active tab worked out after every change, and
// whatever changed saved at once (storage failures are ignored; the state in memory goes on).
import { inlineFailureText, prepareEmptyAgentOrigin, queryRecentAgentSessions as queryRecentFromBackend } from "../../ipc";
import { storageGetJson, storageSetJson } from "../../preferences/storage";
import { nextTabId } from "../../console/terminalTabs";
import { groupTabs, tabLabel, type RepositoryTab } from "../../tabs/tabRules";
import type {
  AgentSessionSummary,
  AgentTab,
  AgentTabStatus,
  AgentWorkspace,
  AvailableAgents,
  CombinedAgentTab,
} from "./agentWorkspaceTypes";
import {
  AGENT_STORAGE_KEYS,
  aliasKey,
  readAgentStoredState,
  setAlias,
  writeAgentStoredState,
  type AgentStoredState,
} from "./agentStoredState";
import { carriedTab, chooseActiveTab } from "./activeTab";
import { applyTabList, type NextListEntry } from "./applyTabList";
import * as lifecycle from "./columnLifecycle";
import { buildCombinedTabs, everyAgentTab, nextStoredOrder } from "./combinedTabs";
import { agentTabTitle, conversationPath, INITIAL_COLUMN_STATE, type AgentColumnState } from "./columnState";
import { conversationDetected, conversationNotFound, conversationResumed, type DetectedActivity } from "./conversationEvents";
import { agentPresentation } from "./defaultAgent";
import { activeAfterClose, activeAfterShortcutClose, closableByShortcut, rotatedTab } from "./keyboardTabs";
import { findTab, normaliseStoredEntries, pinForTab, pinTabId, storedPins, type StoredAgentTabEntry } from "./pins";
import { repositoryAttention } from "./repositoryAttention";
import { emptyOriginSnapshot, restoreTabs } from "./restoreTabs";
import { readAgentSessionActivity, writeAgentSessionActivity } from "../conversations/activityRecords";
import { queryEarlierConversations, type KnownConversations } from "../conversations/earlierConversations";
import { isEmptyOriginPath } from "./emptyOrigin";
import { convertNewTab, moveConversation } from "./tabOrigin";
import { defaultTabLabel, renamedAlias, type RepositoryNameOf } from "./tabLabels";

/** What the views read; the actions of `AgentWorkspace` come with the store. */
export type AgentWorkspaceView = Omit<AgentWorkspace, FunctionKeys<AgentWorkspace>>;
type FunctionKeys<T> = { [K in keyof T]-?: T[K] extends ((...args: never[]) => unknown) | undefined ? K : never }[keyof T];

export type RecentSessionsQuery = Parameters<AgentWorkspace["queryRecentAgentSessions"]>[0];

/** The stored forms the store reads at start and writes on change; tests give their own. */
export interface AgentWorkspacePersistence {
  readStored(): AgentStoredState;
  writeStored(next: AgentStoredState, previous: AgentStoredState): void;
  readPins(): StoredAgentTabEntry[];
  /** The empty-origin snapshot, or null when none was ever written. */
  readSnapshot(): StoredAgentTabEntry[] | null;
  writePins(entries: StoredAgentTabEntry[]): void;
  writeSnapshot(entries: StoredAgentTabEntry[]): void;
}

export const localPersistence: AgentWorkspacePersistence = {
  readStored: readAgentStoredState,
  writeStored: writeAgentStoredState,
  readPins: () => normaliseStoredEntries(storageGetJson(AGENT_STORAGE_KEYS.pinnedSessions)),
  readSnapshot: () => {
    const stored = storageGetJson(AGENT_STORAGE_KEYS.emptyOriginTabs);
    return Array.isArray(stored) ? normaliseStoredEntries(stored) : null;
  },
  writePins: (entries) => storageSetJson(AGENT_STORAGE_KEYS.pinnedSessions, entries),
  writeSnapshot: (entries) => storageSetJson(AGENT_STORAGE_KEYS.emptyOriginTabs, entries),
};

export interface AgentWorkspaceStoreOptions {
  newId?: () => number;
  persistence?: AgentWorkspacePersistence;
  /** Writes the activity record of a detected conversation (by default to the stored activity list). */
  writeActivity?: (record: DetectedActivity) => void;
  /** The earlier-conversations query (by default the conversations list's merge over the backend's answer). */
  queryRecent?: (query: RecentSessionsQuery, known: AgentColumnState) => Promise<AgentSessionSummary[]>;
}

const sameJson = (left: unknown, right: unknown) => JSON.stringify(left) === JSON.stringify(right);

/** What the earlier-conversations list knows of this application's conversations. */
export function knownConversations(state: AgentColumnState): KnownConversations {
  return {
    aliases: state.stored.sessionAliases,
    pins: state.pins,
    rememberedSessions: state.stored.sessions,
    history: state.stored.sessionHistory,
    activity: readAgentSessionActivity(),
    isEmptyOrigin: isEmptyOriginPath,
  };
}

function earlierConversations(query: RecentSessionsQuery, known: AgentColumnState): Promise<AgentSessionSummary[]> {
  return queryEarlierConversations(query, knownConversations(known), (call) => queryRecentFromBackend(call));
}

// A detection names the conversation; it is not new activity, so the record keeps its time.
function writeDetectedActivity(record: DetectedActivity): void {
  writeAgentSessionActivity({ ...record, updatedAt: 0 }, { keepTime: true });
}

export class AgentWorkspaceStore {
  private state: AgentColumnState;
  private list: CombinedAgentTab[] = [];
  private allTabs: CombinedAgentTab[] = [];
  private activeId: number | null = null;
  private view: AgentWorkspaceView;
  private repositoryTabs: readonly RepositoryTab[] = [];
  private tabNames: Readonly<Record<string, string>> = {};
  private followingRepositories = false;
  private repositoriesKey = "";
  private emptyOriginPath: string | null = null;
  private emptyOriginError: string | null = null;
  private readonly listeners = new Set<() => void>();
  private readonly newId: () => number;
  private readonly persistence: AgentWorkspacePersistence;
  private readonly writeActivity: (record: DetectedActivity) => void;
  private readonly queryRecent: (query: RecentSessionsQuery, known: AgentColumnState) => Promise<AgentSessionSummary[]>;

  constructor(options: AgentWorkspaceStoreOptions = {}) {
    this.newId = options.newId ?? (() => nextTabId());
    this.persistence = options.persistence ?? localPersistence;
    this.writeActivity = options.writeActivity ?? writeDetectedActivity;
    this.queryRecent = options.queryRecent ?? earlierConversations;
    const stored = this.persistence.readStored();
    const restored = restoreTabs(this.persistence.readPins(), this.persistence.readSnapshot(), stored, this.newId);
    this.state = { ...INITIAL_COLUMN_STATE, stored, sideStates: restored.sideStates, pins: restored.pins };
    this.derive();
    this.view = this.makeView();
  }

  getState = (): AgentColumnState => this.state;
  getView = (): AgentWorkspaceView => this.view;
  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  // ---- what the provider follows ----

  setAvailableAgents(availableAgents: AvailableAgents | null): void {
    let next: AgentColumnState = { ...this.state, availableAgents };
    // A repository selected before the agents were known meets them now for the first time.
    if (next.selectedPath !== null) next = lifecycle.firstSeen(next, next.selectedPath, this.newId);
    this.apply(next);
  }

  setEmptyOriginPath(path: string | null): void {
    this.emptyOriginPath = path;
    this.emptyOriginError = null;
    this.publish();
  }

  setEmptyOriginError(message: string | null): void {
    this.emptyOriginError = message;
    this.publish();
  }

  /** Asks the backend for the empty origin folder; the answer is the path, or null with the failure kept. */
  async prepareEmptyOrigin(): Promise<string | null> {
    try {
      const path = await prepareEmptyAgentOrigin();
      if (typeof path !== "string" || path === "") throw new Error("The empty origin folder could not be prepared.");
      this.setEmptyOriginPath(path);
      return path;
    } catch (failure) {
      this.setEmptyOriginError(inlineFailureText(failure));
      return null;
    }
  }

  /** The open repository tabs (their names label agent tabs) and the selected repository. */
  setRepositories(selectedPath: string | null, tabs: readonly RepositoryTab[], tabNames: Readonly<Record<string, string>> = {}): void {
    // The workspace hands over new arrays for changes the column does not show (a repository's
    // status, say); those must not rebuild and republish the column for every view under it.
    const key = JSON.stringify([selectedPath, tabs, tabNames]);
    if (this.followingRepositories && key === this.repositoriesKey) return;
    this.repositoriesKey = key;
    const known = new Set(this.repositoryTabs.map((tab) => tab.path));
    const opened = this.followingRepositories ? tabs.filter((tab) => !known.has(tab.path)) : [];
    this.followingRepositories = true;
    this.repositoryTabs = tabs;
    this.tabNames = tabNames;
    let next = this.state;
    for (const tab of opened) next = lifecycle.repositoryTabOpened(next, tab.path, this.newId);
    if (selectedPath !== next.selectedPath) {
      const previousActive = this.list.find((entry) => entry.tab.id === this.activeId);
      const carried = carriedTab(this.state.columnOpen, this.state.selectedPath, previousActive);
      next = lifecycle.selectionChanged(next, selectedPath, this.state.columnOpen && this.list.length > 0, carried, this.newId);
    }
    this.apply(next, true);
  }

  // ---- the actions of the views ----

  readonly actions: Omit<AgentWorkspace, keyof AgentWorkspaceView> = {
    open: (path, agent) => {
      const chosen = agent ?? lifecycle.defaultAgentOf(this.state, path);
      if (chosen) this.apply(lifecycle.openAgent(this.state, path, chosen, this.newId));
      else if (lifecycle.canRequestChoice(this.state, path)) this.apply({ ...this.state, columnOpen: true, choicePath: path });
      else this.apply(lifecycle.showColumn(this.state, this.list.length > 0, this.newId));
    },
    toggle: () => this.apply(lifecycle.toggleColumn(this.state, this.list.length > 0, this.newId)),
    close: () => this.apply(lifecycle.closeColumn(this.state)),
    show: () => {
      if (!this.state.columnOpen) this.apply(lifecycle.showColumn(this.state, this.list.length > 0, this.newId));
    },
    dismissChoice: () => this.apply(lifecycle.dismissChoice(this.state)),
    requestChoice: () => this.apply(lifecycle.requestChoice(this.state)),
    chooseAgent: (agent) => this.apply(lifecycle.chooseAgent(this.state, agent, this.newId)),
    selectDefaultAgent: (agent) => this.apply(lifecycle.selectDefaultAgent(this.state, agent, this.newId)),
    rememberDefaultAgent: (path, agent) => this.apply(lifecycle.rememberPreference(this.state, path, agent)),
    acknowledgeAgentAccess: (path) => this.apply(lifecycle.acknowledgeAccess(this.state, path)),
    addTab: (agent) => {
      const path = this.state.selectedPath;
      if (path === null) return;
      const count = this.state.sideStates[path]?.sessions.length ?? 0;
      const tab: AgentTab = count === 0 ? lifecycle.firstTab(this.state, path, agent, this.newId()) : { id: this.newId(), label: agentTabTitle(agent, count + 1), agent };
      this.applyList([...this.list, { tab, repositoryPath: path }], tab.id, { columnOpen: true, choicePath: null });
    },
    selectTab: (tabId) => {
      const list = this.listWith(tabId);
      if (list) this.applyList(list, tabId, {}, list);
    },
    closeTab: (tabId) => {
      const list = this.listWith(tabId);
      if (!list) return;
      const remaining = list.filter((entry) => entry.tab.id !== tabId);
      this.applyList(remaining, activeAfterClose(this.list, this.activeId, tabId), {}, list);
    },
    reorderTabs: (tabIds) => {
      const byId = new Map(this.list.map((entry) => [entry.tab.id, entry]));
      const moved = tabIds.map((id) => byId.get(id)).filter((entry): entry is CombinedAgentTab => entry !== undefined);
      const rest = this.list.filter((entry) => !tabIds.includes(entry.tab.id));
      const ordered = [...moved, ...rest];
      this.applyList(ordered, this.activeId, { savedOrder: ordered.map((entry) => entry.tab.id) });
    },
    renameTab: (tabId, text) => this.rename(tabId, text),
    setPinned: (tabId, pinned) => this.setPinned(tabId, pinned),
    reportConversationId: (tabId, agentSessionId) => {
      const { state, activity } = conversationDetected(this.state, tabId, agentSessionId);
      this.apply(state);
      if (activity) this.writeActivity(activity);
    },
    reportConversationMissing: (tabId) => this.apply(conversationNotFound(this.state, tabId, this.newId())),
    resumeConversation: (tabId, summary, emptyOrigin) => {
      const result = conversationResumed(this.state, tabId, summary, emptyOrigin === true, this.newId(), this.emptyOriginPath);
      this.apply(result.state);
      if (result.activity) this.writeActivity(result.activity);
      if (result.activeTabId !== null) this.actions.selectTab(result.activeTabId);
    },
    setTabStatus: (tabId, status) => this.setStatus(tabId, status),
    convertTabOrigin: async (tabId, destination) => {
      if ("path" in destination) {
        this.apply(convertNewTab(this.state, tabId, destination.path, false));
        return;
      }
      const path = this.emptyOriginPath ?? (await this.prepareEmptyOrigin());
      if (path !== null) this.apply(convertNewTab(this.state, tabId, path, true));
    },
    moveConversationOrigin: (tabId, path) => this.apply(moveConversation(this.state, tabId, path)),
    queryRecentAgentSessions: (query) => this.queryRecent(query, this.state),
    rotateTab: (direction) => {
      const target = rotatedTab(this.list, this.activeId, direction);
      if (target === null) return false;
      this.actions.selectTab(target);
      return true;
    },
    closeActiveTab: () => {
      const entry = closableByShortcut(this.list, this.activeId);
      if (!entry) return false;
      this.applyList(
        this.list.filter((other) => other.tab.id !== entry.tab.id),
        activeAfterShortcutClose(this.list, entry.tab.id),
      );
      return true;
    },
  };

  // ---- steps that need the current list ----

  private rename(tabId: number, text: string): void {
    const entry = this.list.find((candidate) => candidate.tab.id === tabId);
    if (!entry) return;
    const alias = renamedAlias(text, defaultTabLabel(entry.tab, entry.originPath, this.repositoryName));
    const renamed: AgentTab = { ...entry.tab };
    if (alias === null) delete renamed.alias;
    else renamed.alias = alias;
    let stored = this.state.stored;
    if (entry.tab.agentSessionId) {
      stored = setAlias(stored, aliasKey(conversationPath(entry.repositoryPath, entry.tab), entry.tab.agent, entry.tab.agentSessionId), alias);
    }
    const list = this.list.map((candidate) => (candidate.tab.id === tabId ? { ...candidate, tab: renamed } : candidate));
    this.applyList(list, this.activeId, { stored });
  }

  private setPinned(tabId: number, pinned: boolean): void {
    const found = findTab(this.state.sideStates, tabId);
    if (!found) return;
    const isPinned = this.state.pins.some((pin) => pinTabId(pin) === tabId);
    if (pinned === isPinned) return;
    if (pinned) {
      // Pinning freezes the order the user sees and brings the tab to the front.
      const list = this.listWith(tabId) ?? this.list;
      this.applyList(list, tabId, {
        pins: [...this.state.pins, pinForTab(found.path, found.tab)],
        savedOrder: list.map((entry) => entry.tab.id),
        retained: this.state.retained.filter((entry) => entry.sessionId !== tabId),
      }, list);
      return;
    }
    let retained = this.state.retained;
    const selected = this.state.selectedPath;
    if (selected !== null && found.path !== selected && !retained.some((entry) => entry.sessionId === tabId && entry.selectionPath === selected)) {
      retained = [...retained, { repositoryPath: found.path, sessionId: tabId, selectionPath: selected }];
    }
    this.apply({ ...this.state, pins: this.state.pins.filter((pin) => pinTabId(pin) !== tabId), retained });
  }

  private setStatus(tabId: number, requested: AgentTabStatus | null): void {
    // A turn completed in the tab the user is looking at needs no mark; its "running" ends all the same.
    const status = requested === "completed" && tabId === this.activeId && this.state.columnOpen ? null : requested;
    if ((this.state.statuses[tabId] ?? null) === status) return;
    const statuses = { ...this.state.statuses };
    if (status === null) delete statuses[tabId];
    else statuses[tabId] = status;
    this.apply({ ...this.state, statuses });
  }

  /**
   * `previous` is the list the change was made on: the combined list, or the combined list with a
   * tab of another repository that the open-tabs menu reached.
   */
  private applyList(
    next: readonly NextListEntry[],
    activeId: number | null,
    patch: Partial<AgentColumnState> = {},
    previous: readonly CombinedAgentTab[] = this.list,
  ): void {
    this.apply(applyTabList({ ...this.state, ...patch }, previous, next, activeId));
  }

  /** The combined list, with the tab added at its end when only the list of every tab has it; null for an unknown tab. */
  private listWith(tabId: number): CombinedAgentTab[] | null {
    if (this.list.some((entry) => entry.tab.id === tabId)) return this.list;
    const other = this.allTabs.find((entry) => entry.tab.id === tabId);
    return other ? [...this.list, other] : null;
  }

  // ---- working out the list, saving and telling the views ----

  private repositoryName: RepositoryNameOf = (path) => {
    for (const group of groupTabs(this.repositoryTabs)) {
      const tab = group.tabs.find((candidate) => candidate.path === path);
      if (tab) return tabLabel(tab, group.tabs, this.tabNames);
    }
    return null;
  };

  private buildList(state: AgentColumnState): CombinedAgentTab[] {
    return buildCombinedTabs({ ...state, storedOrder: state.stored.tabOrder, repositoryName: this.repositoryName });
  }

  /** The list and its active tab for the current state; a carried tab becomes a retained entry. */
  private derive(): void {
    let state = lifecycle.hideWhenNothingToShow(this.state);
    let list = this.buildList(state);
    const activeId = chooseActiveTab({ ...state, list });
    const active = list.find((entry) => entry.tab.id === activeId);
    if (state.carriedTabId !== null) {
      const carried = list.find((entry) => entry.tab.id === state.carriedTabId);
      const selected = state.selectedPath;
      const retained =
        carried && selected !== null && carried.repositoryPath !== selected && !carried.pinned
          ? [...state.retained.filter((entry) => entry.sessionId !== carried.tab.id || entry.selectionPath !== selected), { repositoryPath: carried.repositoryPath, sessionId: carried.tab.id, selectionPath: selected }]
          : state.retained;
      state = { ...state, carriedTabId: null, retained };
      list = this.buildList(state);
    }
    if (state.focusRequest && state.focusRequest.tabId === activeId) state = { ...state, focusRequest: null };
    state = { ...state, remembered: active ? { tabId: active.tab.id, originPath: active.originPath } : state.remembered };
    const tabOrder = nextStoredOrder(list, state.stored.tabOrder);
    if (!sameJson(tabOrder, state.stored.tabOrder)) state = { ...state, stored: { ...state.stored, tabOrder } };
    this.state = state;
    this.list = list;
    this.allTabs = everyAgentTab({ ...state, storedOrder: state.stored.tabOrder, repositoryName: this.repositoryName }, list);
    this.activeId = activeId;
  }

  private apply(next: AgentColumnState, force = false): void {
    if (next === this.state && !force) return;
    const previous = this.state;
    this.state = next;
    this.derive();
    this.persist(previous);
    this.publish();
  }

  private persist(previous: AgentColumnState): void {
    const next = this.state;
    if (next.stored !== previous.stored) this.persistence.writeStored(next.stored, previous.stored);
    if (next.pins !== previous.pins && !sameJson(storedPins(next.pins), storedPins(previous.pins))) {
      this.persistence.writePins(storedPins(next.pins));
    }
    if (next.sideStates !== previous.sideStates) {
      const snapshot = emptyOriginSnapshot(next.sideStates);
      if (!sameJson(snapshot, emptyOriginSnapshot(previous.sideStates))) this.persistence.writeSnapshot(snapshot);
    }
  }

  private makeView(): AgentWorkspaceView {
    const state = this.state;
    return {
      availableAgents: state.availableAgents,
      presentation: agentPresentation(state.availableAgents, lifecycle.preferenceOf(state, state.selectedPath)),
      selectedRepositoryPath: state.selectedPath,
      columnOpen: state.columnOpen,
      choicePath: state.choicePath,
      tabs: this.list,
      allTabs: this.allTabs,
      activeTabId: this.activeId,
      emptyOriginPath: this.emptyOriginPath,
      emptyOriginError: this.emptyOriginError,
      repositoryAttention: repositoryAttention(state.sideStates, state.pins, state.statuses),
    };
  }

  private publish(): void {
    const view = this.makeView();
    if (sameJson(view, this.view)) return;
    this.view = view;
    for (const listener of [...this.listeners]) listener();
  }
}
