// What the conversation views report about a tab's conversation: its id became known, it could
// not be found when resumed, or the user resumed an earlier one from the list.
import type { AgentSessionSummary, AgentTab, PinnedAgentSession } from "./agentWorkspaceTypes";
import { aliasKey, forgetSession, originKey, rememberSession, setAlias, type AgentStoredState } from "./agentStoredState";
import { conversationPath, mapTab, type AgentColumnState } from "./columnState";
import { isEmptyOriginPath } from "./emptyOrigin";
import { findTab, pinForTab, pinTabId } from "./pins";

/** The activity record a detection writes, leaving the record's time as it is. */
export interface DetectedActivity {
  agent: AgentTab["agent"];
  sessionId: string;
  repositoryPath: string;
  title: string;
  emptyOrigin: boolean;
}

export interface DetectionResult {
  state: AgentColumnState;
  activity: DetectedActivity | null;
}

const NUL = "\u0000";
const reportKey = (path: string, tab: AgentTab) => [path, tab.agent, String(tab.id)].join(NUL);

function withPinsOf(pins: readonly PinnedAgentSession[], tabId: number, change: (pin: PinnedAgentSession) => PinnedAgentSession) {
  return pins.map((pin) => (pinTabId(pin) === tabId ? change(pin) : pin));
}

/**
 * A conversation id reported for a tab (and not the one last reported for that path, agent and
 * tab): remembered as owned, given to the tab and its pins, and the tab's alias kept under it.
 */
export function conversationDetected(state: AgentColumnState, tabId: number, agentSessionId: string): DetectionResult {
  const found = findTab(state.sideStates, tabId);
  if (!found || agentSessionId === "") return { state, activity: null };
  const path = conversationPath(found.path, found.tab);
  const key = reportKey(path, found.tab);
  if (state.lastReported[key] === agentSessionId) return { state, activity: null };
  const { tab } = found;
  let stored: AgentStoredState = rememberSession(state.stored, path, tab.agent, agentSessionId, true);
  if (tab.alias) stored = setAlias(stored, aliasKey(path, tab.agent, agentSessionId), tab.alias);
  const next: AgentColumnState = {
    ...state,
    stored,
    lastReported: { ...state.lastReported, [key]: agentSessionId },
    sideStates: mapTab(state.sideStates, tabId, (current) => ({ ...current, agentSessionId, agentSessionOwned: true })),
    pins: withPinsOf(state.pins, tabId, (pin) => ({ ...pin, agentSessionId })),
  };
  const emptyOrigin = Boolean(tab.emptyOrigin) || isEmptyOriginPath(path);
  return {
    state: next,
    activity: { agent: tab.agent, sessionId: agentSessionId, repositoryPath: path, title: tab.alias ?? "", emptyOrigin },
  };
}

/** A fresh tab in place of one (new id, no conversation); its pins follow. */
function replacedByFresh(state: AgentColumnState, tabId: number, freshId: number): AgentColumnState {
  const sideStates = mapTab(state.sideStates, tabId, (tab) => {
    const fresh: AgentTab = { ...tab, id: freshId };
    delete fresh.agentSessionId;
    delete fresh.agentSessionOwned;
    return fresh;
  });
  const pins = withPinsOf(state.pins, tabId, (pin) => {
    const moved = { ...pin, sessionId: freshId, tabId: freshId };
    delete moved.agentSessionId;
    return moved;
  });
  return { ...state, sideStates, pins, ...followId(state, tabId, freshId) };
}

/** Everything that names a tab by id, moved to its new id. */
function followId(state: AgentColumnState, from: number, to: number) {
  const statuses = { ...state.statuses };
  if (statuses[from]) {
    statuses[to] = statuses[from];
    delete statuses[from];
  }
  return {
    statuses,
    retained: state.retained.map((entry) => (entry.sessionId === from ? { ...entry, sessionId: to } : entry)),
    savedOrder: state.savedOrder.map((id) => (id === from ? to : id)),
    remembered: state.remembered?.tabId === from ? { ...state.remembered, tabId: to } : state.remembered,
    focusRequest: state.focusRequest?.tabId === from ? { ...state.focusRequest, tabId: to } : state.focusRequest,
    carriedTabId: state.carriedTabId === from ? to : state.carriedTabId,
  };
}

/** The tab's conversation no longer exists: forgotten, and a fresh tab starts a new one. */
export function conversationNotFound(state: AgentColumnState, tabId: number, freshId: number): AgentColumnState {
  const found = findTab(state.sideStates, tabId);
  if (!found) return state;
  const path = conversationPath(found.path, found.tab);
  const stored = forgetSession(state.stored, path, found.tab.agent, found.tab.agentSessionId);
  return replacedByFresh({ ...state, stored }, tabId, freshId);
}

export interface ResumeResult extends DetectionResult {
  /** The tab that now shows the conversation. */
  activeTabId: number | null;
}

/**
 * An earlier conversation chosen in a tab. A tab of the same agent already showing it is
 * activated instead (the asking tab goes when it had no conversation). Otherwise the tab takes a
 * new id with the conversation, its alias, origin and empty-origin flag, and the conversation is
 * remembered: as followed when not owned, else as detected.
 */
export function conversationResumed(
  state: AgentColumnState,
  tabId: number,
  summary: AgentSessionSummary,
  emptyOriginFlag: boolean,
  freshId: number,
  emptyOriginPath: string | null,
): ResumeResult {
  const found = findTab(state.sideStates, tabId);
  if (!found) return { state, activity: null, activeTabId: null };
  const { tab, path: filedUnder } = found;
  const showing = Object.entries(state.sideStates)
    .flatMap(([path, side]) => side.sessions.map((other) => ({ path, other })))
    .find(({ other }) => other.id !== tabId && other.agent === tab.agent && other.agentSessionId === summary.id);
  if (showing) {
    if (tab.agentSessionId) return { state, activity: null, activeTabId: showing.other.id };
    const sideStates = { ...state.sideStates };
    const side = sideStates[filedUnder];
    const sessions = side.sessions.filter((other) => other.id !== tabId);
    sideStates[filedUnder] = { sessions, activeId: side.activeId === tabId ? (sessions[sessions.length - 1]?.id ?? null) : side.activeId };
    const pins = state.pins.filter((pin) => pinTabId(pin) !== tabId);
    return { state: { ...state, sideStates, pins }, activity: null, activeTabId: showing.other.id };
  }

  const override = state.stored.sessionOrigins[originKey(tab.agent, summary.id)];
  const origin = override ?? summary.origin ?? undefined;
  const emptyOrigin =
    emptyOriginFlag ||
    isEmptyOriginPath(origin) ||
    (emptyOriginPath !== null && origin === emptyOriginPath) ||
    (Boolean(tab.emptyOrigin) && (!origin || origin === tab.agentSessionOrigin));
  const conversationAt = origin ?? filedUnder;
  const resumed: AgentTab = { ...tab, id: freshId, agentSessionId: summary.id, agentSessionOwned: summary.owned, agentLaunchVersion: 0 };
  delete resumed.alias;
  delete resumed.agentSessionOrigin;
  delete resumed.emptyOrigin;
  const alias = state.stored.sessionAliases[aliasKey(conversationAt, tab.agent, summary.id)];
  if (alias) resumed.alias = alias;
  if (origin && origin !== filedUnder) resumed.agentSessionOrigin = origin;
  if (emptyOrigin) resumed.emptyOrigin = true;

  const pinned = state.pins.some((pin) => pinTabId(pin) === tabId);
  const sideStates = mapTab(state.sideStates, tabId, () => resumed);
  let pins = state.pins.filter((pin) => pinTabId(pin) !== tabId);
  if (pinned) pins = [...pins, pinForTab(filedUnder, resumed)];
  const moved: AgentColumnState = { ...state, sideStates, pins, ...followId(state, tabId, freshId) };
  if (!summary.owned) {
    const stored = rememberSession(moved.stored, conversationAt, tab.agent, summary.id, false);
    return { state: { ...moved, stored }, activity: null, activeTabId: freshId };
  }
  // An owned conversation counts as detected in its new tab.
  const detected = conversationDetected(moved, freshId, summary.id);
  return { ...detected, activeTabId: freshId };
}
