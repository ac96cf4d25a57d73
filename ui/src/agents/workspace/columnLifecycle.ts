// When the agent column opens and closes, when it asks which agent to use, and the tab it opens
// for a repository.
import type { AgentKind, AgentTab, PinnedAgentSession } from "./agentWorkspaceTypes";
import { aliasKey, originKey, withEntry } from "./agentStoredState";
import { agentTabTitle, hasAnyAgentTab, type AgentColumnState } from "./columnState";
import { AGENT_KINDS, availableKinds, bothAvailable, defaultAgent } from "./defaultAgent";
import { pinTabId, repairPins } from "./pins";

export const preferenceOf = (state: AgentColumnState, path: string | null) =>
  path === null ? null : (state.stored.preferences[path] ?? null);

export const defaultAgentOf = (state: AgentColumnState, path: string | null) =>
  defaultAgent(state.availableAgents, preferenceOf(state, path));

const pinsOf = (state: AgentColumnState, path: string) => state.pins.filter((pin) => pin.repositoryPath === path);

/** Hidden, with the choice dismissed, once agents are known and none is available, nothing is pinned and no repository has tabs. */
export function hideWhenNothingToShow(state: AgentColumnState): AgentColumnState {
  if (!state.availableAgents || availableKinds(state.availableAgents).length > 0) return state;
  if (state.pins.length > 0 || hasAnyAgentTab(state.sideStates)) return state;
  if (!state.columnOpen && state.choicePath === null) return state;
  return { ...state, columnOpen: false, choicePath: null };
}

function rememberVisibility(state: AgentColumnState, path: string | null, open: boolean): AgentColumnState {
  if (path === null || state.stored.panelVisibility[path] === open) return state;
  return { ...state, stored: { ...state.stored, panelVisibility: withEntry(state.stored.panelVisibility, path, open) } };
}

/** A pin's tab brought back (when it went missing) and asked to take the focus. */
function restorePin(state: AgentColumnState, pin: PinnedAgentSession, newId: () => number): AgentColumnState {
  const repaired = repairPins(state.pins, state.sideStates, newId);
  const index = state.pins.indexOf(pin);
  const tabId = pinTabId(repaired.pins[index]);
  const side = repaired.sideStates[pin.repositoryPath];
  return {
    ...state,
    pins: repaired.pins,
    sideStates: { ...repaired.sideStates, [pin.repositoryPath]: { ...side, activeId: tabId } },
    focusRequest: { path: pin.repositoryPath, tabId },
    columnOpen: true,
  };
}

/** The first tab a repository gets for an agent: index 1, its remembered conversation and alias. */
export function firstTab(state: AgentColumnState, path: string, agent: AgentKind, id: number): AgentTab {
  const tab: AgentTab = { id, label: agentTabTitle(agent, 1), agent };
  const remembered = state.stored.sessions[path]?.[agent];
  if (!remembered) return tab;
  tab.agentSessionId = remembered.id;
  tab.agentSessionOwned = remembered.ownedByVellumark;
  const alias = state.stored.sessionAliases[aliasKey(path, agent, remembered.id)];
  if (alias) tab.alias = alias;
  const origin = state.stored.sessionOrigins[originKey(agent, remembered.id)];
  if (origin && origin !== path) tab.agentSessionOrigin = origin;
  return tab;
}

/**
 * A newly opened repository tab: its pinned session (the preferred agent's, else Claude's, else
 * Codex's; the remembered conversation's pin first) is restored, the column opens and that tab
 * gets the focus.
 */
export function repositoryTabOpened(state: AgentColumnState, path: string, newId: () => number): AgentColumnState {
  const candidates = state.pins.filter((pin) => pin.repositoryPath === path || pin.agentSessionOrigin === path);
  const preferred = preferenceOf(state, path);
  const order = preferred ? [preferred, ...AGENT_KINDS.filter((kind) => kind !== preferred)] : AGENT_KINDS;
  for (const agent of order) {
    const ofAgent = candidates.filter((pin) => pin.agent === agent);
    if (ofAgent.length === 0) continue;
    const rememberedId = state.stored.sessions[path]?.[agent]?.id;
    const pin = (rememberedId ? ofAgent.find((candidate) => candidate.agentSessionId === rememberedId) : undefined) ?? ofAgent[0];
    return restorePin(state, pin, newId);
  }
  return state;
}

/**
 * Opening an agent for a path remembers the column as open there. Without a pin of that agent
 * and without acknowledged access the choice is shown instead; otherwise the pin is restored, or
 * the existing tabs kept, or a first tab created.
 */
export function openAgent(state: AgentColumnState, path: string, agent: AgentKind, newId: () => number): AgentColumnState {
  const opened = { ...rememberVisibility(state, path, true), columnOpen: true };
  const pin = pinsOf(opened, path).find((candidate) => candidate.agent === agent);
  if (!pin && !opened.stored.terminalAccess[path]) return { ...opened, choicePath: path };
  const shown = { ...opened, choicePath: null };
  if (pin) return restorePin(shown, pin, newId);
  const side = shown.sideStates[path];
  if (side && side.sessions.length > 0) return shown;
  const tab = firstTab(shown, path, agent, newId());
  return { ...shown, sideStates: { ...shown.sideStates, [path]: { sessions: [tab], activeId: tab.id } } };
}

/** Whether the choice can be asked for: both agents available and no default. */
export const canRequestChoice = (state: AgentColumnState, path: string | null) =>
  path !== null && bothAvailable(state.availableAgents) && defaultAgentOf(state, path) === null;

export function requestChoice(state: AgentColumnState): AgentColumnState {
  if (!canRequestChoice(state, state.selectedPath)) return state;
  return { ...state, columnOpen: true, choicePath: state.selectedPath };
}

export function closeColumn(state: AgentColumnState): AgentColumnState {
  return { ...rememberVisibility(state, state.selectedPath, false), columnOpen: false, choicePath: null };
}

/** Opening shows the tabs there are, else opens the default agent, else asks for the choice. */
export function showColumn(state: AgentColumnState, hasTabs: boolean, newId: () => number): AgentColumnState {
  const path = state.selectedPath;
  const opened = { ...rememberVisibility(state, path, true), columnOpen: true };
  if (hasTabs || path === null) return opened;
  const agent = defaultAgentOf(opened, path);
  if (agent) return openAgent(opened, path, agent, newId);
  return canRequestChoice(opened, path) ? { ...opened, choicePath: path } : opened;
}

export function toggleColumn(state: AgentColumnState, hasTabs: boolean, newId: () => number): AgentColumnState {
  return state.columnOpen ? closeColumn(state) : showColumn(state, hasTabs, newId);
}

/** "Not now": the choice goes, and the column closes unless something is pinned. */
export function dismissChoice(state: AgentColumnState): AgentColumnState {
  const dismissed = { ...state, choicePath: null };
  return state.pins.length > 0 ? dismissed : { ...dismissed, columnOpen: false };
}

export function rememberPreference(state: AgentColumnState, path: string, agent: AgentKind): AgentColumnState {
  if (state.stored.preferences[path] === agent) return state;
  return { ...state, stored: { ...state.stored, preferences: withEntry(state.stored.preferences, path, agent) } };
}

export function acknowledgeAccess(state: AgentColumnState, path: string): AgentColumnState {
  if (state.stored.terminalAccess[path]) return state;
  return { ...state, stored: { ...state.stored, terminalAccess: { ...state.stored.terminalAccess, [path]: true as const } } };
}

/** A choice in the panel: the preference and the acknowledged access are remembered and the agent opens. */
export function chooseAgent(state: AgentColumnState, agent: AgentKind, newId: () => number): AgentColumnState {
  const path = state.choicePath ?? state.selectedPath;
  if (path === null) return state;
  return openAgent(acknowledgeAccess(rememberPreference(state, path, agent), path), path, agent, newId);
}

/**
 * The repository's default agent chosen in the title bar: remembered; with a pin or acknowledged
 * access the existing tab of that agent is activated, or one is added.
 */
export function selectDefaultAgent(state: AgentColumnState, agent: AgentKind, newId: () => number): AgentColumnState {
  const path = state.selectedPath;
  if (path === null) return state;
  const preferred = rememberPreference(state, path, agent);
  if (pinsOf(preferred, path).length === 0 && !preferred.stored.terminalAccess[path]) return preferred;
  const side = preferred.sideStates[path] ?? { sessions: [], activeId: null };
  const existing = side.sessions.find((tab) => tab.agent === agent);
  const opened = { ...rememberVisibility(preferred, path, true), columnOpen: true, choicePath: null };
  if (existing) return { ...opened, sideStates: { ...opened.sideStates, [path]: { ...side, activeId: existing.id } }, remembered: null };
  const tab: AgentTab = side.sessions.length === 0
    ? firstTab(opened, path, agent, newId())
    : { id: newId(), label: agentTabTitle(agent, side.sessions.length + 1), agent };
  return { ...opened, sideStates: { ...opened.sideStates, [path]: { sessions: [...side.sessions, tab], activeId: tab.id } }, remembered: null };
}

/**
 * A change of the selected repository; the tabs retained for the previous one go. With pins the column opens; after a switch while the
 * column showed tabs it stays as it is; otherwise a stored "closed" keeps it closed, else it
 * opens. A repository seen for the first time in this run opens its default agent, or shows the
 * choice when both agents are there without a default (unless pins exist).
 */
export function selectionChanged(
  state: AgentColumnState,
  path: string | null,
  shownTabsBefore: boolean,
  carriedTabId: number | null,
  newId: () => number,
): AgentColumnState {
  if (path === state.selectedPath) return state;
  const hadSelection = state.selectedPath !== null;
  // Retained tabs belong to the selection they were kept for; only a carried tab stays in front.
  let next: AgentColumnState = { ...state, selectedPath: path, carriedTabId, retained: [] };
  if (path === null) return next;
  if (next.pins.length > 0) next = { ...next, columnOpen: true };
  else if (hadSelection && state.columnOpen && shownTabsBefore) next = { ...next };
  else next = { ...next, columnOpen: next.stored.panelVisibility[path] !== false };
  return firstSeen(next, path, newId);
}

/** The first selection of a repository in this run, once the agents are known. */
export function firstSeen(state: AgentColumnState, path: string, newId: () => number): AgentColumnState {
  if (!state.availableAgents || state.seenPaths.includes(path)) return state;
  const seen = { ...state, seenPaths: [...state.seenPaths, path] };
  const agent = defaultAgentOf(seen, path);
  if (agent) {
    if (!seen.columnOpen) return rememberPreference(seen, path, agent);
    return openAgent(rememberPreference(seen, path, agent), path, agent, newId);
  }
  if (bothAvailable(seen.availableAgents) && seen.pins.length === 0 && seen.columnOpen) return { ...seen, choicePath: path };
  return seen;
}

