// Moving a tab to another origin: a new tab (no conversation yet) moves to the empty origin or to
// another open repository and is pinned there; a conversation with an id keeps its tab and has
// the new path stored as its origin override.
import type { AgentTab } from "./agentWorkspaceTypes";
import { originKey } from "./agentStoredState";
import { mapTab, type AgentColumnState } from "./columnState";
import { findTab, pinForTab, pinTabId } from "./pins";

/** The new tab moved to `destination`'s state (flagged when it is the empty origin), pinned there and made active. */
export function convertNewTab(state: AgentColumnState, tabId: number, destination: string, emptyOrigin: boolean): AgentColumnState {
  const found = findTab(state.sideStates, tabId);
  if (!found || found.tab.agentSessionId) return state;
  const moved: AgentTab = { ...found.tab };
  delete moved.agentSessionOrigin;
  if (emptyOrigin) moved.emptyOrigin = true;
  else delete moved.emptyOrigin;

  const sideStates = { ...state.sideStates };
  const source = sideStates[found.path];
  const remaining = source.sessions.filter((tab) => tab.id !== tabId);
  sideStates[found.path] = { sessions: remaining, activeId: source.activeId === tabId ? (remaining[remaining.length - 1]?.id ?? null) : source.activeId };
  const target = sideStates[destination] ?? { sessions: [], activeId: null };
  sideStates[destination] = { sessions: [...target.sessions, moved], activeId: tabId };

  const pins = [...state.pins.filter((pin) => pinTabId(pin) !== tabId), pinForTab(destination, moved)];
  const retained = state.retained.filter((entry) => entry.sessionId !== tabId);
  return { ...state, sideStates, pins, retained, remembered: { tabId, originPath: destination } };
}

/** A conversation moved to another open repository: stored as its origin override, taken by the tab and its pins. */
export function moveConversation(state: AgentColumnState, tabId: number, path: string): AgentColumnState {
  const found = findTab(state.sideStates, tabId);
  const id = found?.tab.agentSessionId;
  if (!found || !id) return state;
  const sessionOrigins = { ...state.stored.sessionOrigins, [originKey(found.tab.agent, id)]: path };
  const sideStates = mapTab(state.sideStates, tabId, (tab) => {
    const next: AgentTab = { ...tab, agentSessionOrigin: path };
    if (path === found.path) delete next.agentSessionOrigin;
    delete next.emptyOrigin;
    return next;
  });
  const pins = state.pins.map((pin) => {
    if (pinTabId(pin) !== tabId) return pin;
    const next = { ...pin, agentSessionOrigin: path };
    delete next.emptyOrigin;
    return next;
  });
  return { ...state, stored: { ...state.stored, sessionOrigins }, sideStates, pins };
}
