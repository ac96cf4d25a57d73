// The agent tabs brought back at start, and the snapshot of empty-origin tabs written on every
// change so that the next start can bring those back too.
import type { AgentPanelState, AgentTab, PinnedAgentSession } from "./agentWorkspaceTypes";
import { aliasKey, originKey, type AgentStoredState } from "./agentStoredState";
import { AGENT_KINDS } from "./defaultAgent";
import { isEmptyOriginPath } from "./emptyOrigin";
import { pinsFromStored, pinTabId, tabFromEntry, type StoredAgentTabEntry } from "./pins";

export interface RestoredTabs {
  sideStates: Record<string, AgentPanelState>;
  pins: PinnedAgentSession[];
}

function hasTab(states: Record<string, AgentPanelState>, test: (tab: AgentTab) => boolean): boolean {
  return Object.values(states).some((state) => state.sessions.some(test));
}

function append(states: Record<string, AgentPanelState>, path: string, tab: AgentTab): void {
  const state = states[path] ?? { sessions: [], activeId: null };
  states[path] = { ...state, sessions: [...state.sessions, tab] };
}

const nextIndex = (states: Record<string, AgentPanelState>, path: string) => (states[path]?.sessions.length ?? 0) + 1;

/**
 * Pins first (their stored tab id kept, else a new one; the origin override of a known
 * conversation wins), then the empty-origin snapshot (skipping tabs already there by tab id or
 * by agent and conversation id), then one tab per remembered conversation not yet shown.
 */
export function restoreTabs(
  storedPins: readonly StoredAgentTabEntry[],
  snapshot: readonly StoredAgentTabEntry[] | null,
  stored: AgentStoredState,
  newId: () => number,
): RestoredTabs {
  const states: Record<string, AgentPanelState> = {};
  const sameConversation = (agent: string, id: string | undefined) => (tab: AgentTab) =>
    id !== undefined && tab.agent === agent && tab.agentSessionId === id;

  const pins = pinsFromStored(storedPins).map((pin) => {
    const origin = pin.agentSessionId ? stored.sessionOrigins[originKey(pin.agent, pin.agentSessionId)] : undefined;
    const entry = origin ? { ...pin, agentSessionOrigin: origin } : pin;
    const stale = pinTabId(pin) > 0 && hasTab(states, (tab) => tab.id === pinTabId(pin));
    const id = pinTabId(pin) > 0 && !stale ? pinTabId(pin) : newId();
    const tab = tabFromEntry(entry, id, nextIndex(states, pin.repositoryPath));
    // A pinned conversation that is remembered as followed stays followed.
    const remembered = stored.sessions[entry.agentSessionOrigin ?? pin.repositoryPath]?.[pin.agent];
    if (tab.agentSessionId && remembered?.id === tab.agentSessionId) tab.agentSessionOwned = remembered.ownedByVellumark;
    append(states, pin.repositoryPath, tab);
    return { ...entry, sessionId: id, tabId: id };
  });

  for (const entry of snapshot ?? []) {
    if (entry.tabId && hasTab(states, (tab) => tab.id === entry.tabId)) continue;
    if (hasTab(states, sameConversation(entry.agent, entry.agentSessionId))) continue;
    const tab = tabFromEntry({ ...entry, emptyOrigin: true }, entry.tabId ?? newId(), nextIndex(states, entry.repositoryPath));
    append(states, entry.repositoryPath, tab);
  }

  for (const [path, agents] of Object.entries(stored.sessions)) {
    if (snapshot !== null && isEmptyOriginPath(path)) continue;
    for (const agent of AGENT_KINDS) {
      const remembered = agents[agent];
      if (!remembered || hasTab(states, sameConversation(agent, remembered.id))) continue;
      const tab: AgentTab = {
        ...tabFromEntry({ repositoryPath: path, agent, agentSessionId: remembered.id }, newId(), nextIndex(states, path)),
        agentSessionOwned: remembered.ownedByVellumark,
      };
      const alias = stored.sessionAliases[aliasKey(path, agent, remembered.id)];
      if (alias) tab.alias = alias;
      const origin = stored.sessionOrigins[originKey(agent, remembered.id)];
      if (origin && origin !== path) tab.agentSessionOrigin = origin;
      if (isEmptyOriginPath(path)) tab.emptyOrigin = true;
      append(states, path, tab);
    }
  }

  for (const [path, state] of Object.entries(states)) {
    const pinned = pins.find((pin) => pin.repositoryPath === path);
    const preferred = stored.preferences[path];
    const active = pinned
      ? pinTabId(pinned)
      : (state.sessions.find((tab) => tab.agent === preferred) ?? state.sessions[0])?.id;
    states[path] = { ...state, activeId: active ?? null };
  }
  return { sideStates: states, pins };
}

/** Every agent tab with an empty origin, or filed under an empty-origin path, in its stored form. */
export function emptyOriginSnapshot(sideStates: Readonly<Record<string, AgentPanelState>>): StoredAgentTabEntry[] {
  const entries: StoredAgentTabEntry[] = [];
  for (const [path, state] of Object.entries(sideStates)) {
    for (const tab of state.sessions) {
      if (!tab.emptyOrigin && !isEmptyOriginPath(path)) continue;
      const entry: StoredAgentTabEntry = { repositoryPath: path, agent: tab.agent, emptyOrigin: true, tabId: tab.id };
      if (tab.agentSessionId) entry.agentSessionId = tab.agentSessionId;
      if (tab.alias) entry.alias = tab.alias;
      if (tab.agentSessionOrigin) entry.agentSessionOrigin = tab.agentSessionOrigin;
      entries.push(entry);
    }
  }
  return entries;
}
