// Pinned sessions: their stored form (shared with the empty-origin tab snapshot), when two pins
// are the same, and the repair of a pin whose tab went missing.
import type { AgentPanelState, AgentTab, PinnedAgentSession } from "./agentWorkspaceTypes";
import { isAgentKind } from "./defaultAgent";
import { isRecord } from "./agentStoredState";

/** The stored form of one pin or one empty-origin tab. */
export interface StoredAgentTabEntry {
  repositoryPath: string;
  agent: PinnedAgentSession["agent"];
  agentSessionId?: string;
  alias?: string;
  agentSessionOrigin?: string;
  emptyOrigin?: boolean;
  tabId?: number;
}

const text = (value: unknown): string | undefined => (typeof value === "string" && value !== "" ? value : undefined);
const positiveId = (value: unknown): number | undefined =>
  typeof value === "number" && Number.isSafeInteger(value) && value > 0 ? value : undefined;

/** One stored entry, or null when it lacks a path, an agent, or all of id, alias, empty origin and tab id. */
export function normaliseStoredEntry(value: unknown): StoredAgentTabEntry | null {
  if (!isRecord(value) || !isAgentKind(value.agent)) return null;
  const repositoryPath = text(value.repositoryPath);
  if (!repositoryPath) return null;
  const entry: StoredAgentTabEntry = { repositoryPath, agent: value.agent };
  const agentSessionId = text(value.agentSessionId);
  const alias = typeof value.alias === "string" && value.alias.trim() !== "" ? value.alias : undefined;
  const agentSessionOrigin = text(value.agentSessionOrigin);
  const tabId = positiveId(value.tabId);
  if (agentSessionId) entry.agentSessionId = agentSessionId;
  if (alias) entry.alias = alias;
  if (agentSessionOrigin) entry.agentSessionOrigin = agentSessionOrigin;
  if (value.emptyOrigin === true) entry.emptyOrigin = true;
  if (tabId) entry.tabId = tabId;
  if (!agentSessionId && !alias && !entry.emptyOrigin && !tabId) return null;
  return entry;
}

export function normaliseStoredEntries(value: unknown): StoredAgentTabEntry[] {
  if (!Array.isArray(value)) return [];
  return value.map(normaliseStoredEntry).filter((entry): entry is StoredAgentTabEntry => entry !== null);
}

/** Stored pins as pins; a pin stored without a tab id gets one when its tab is restored (0 until then). */
export function pinsFromStored(entries: readonly StoredAgentTabEntry[]): PinnedAgentSession[] {
  return entries.map((entry) => ({ ...entry, sessionId: entry.tabId ?? 0 }));
}

export function storedFormOfPin(pin: PinnedAgentSession): StoredAgentTabEntry | null {
  return normaliseStoredEntry({ ...pin, tabId: pin.tabId ?? pin.sessionId });
}

/** Pins as stored: normalised, only entries that can be recognised again, each once. */
export function storedPins(pins: readonly PinnedAgentSession[]): StoredAgentTabEntry[] {
  const kept: { pin: PinnedAgentSession; entry: StoredAgentTabEntry }[] = [];
  for (const pin of pins) {
    const entry = storedFormOfPin(pin);
    if (entry && !kept.some((other) => samePin(other.pin, pin))) kept.push({ pin, entry });
  }
  return kept.map(({ entry }) => entry);
}

/** The same (path, agent, conversation id), or without a conversation id the same (path, tab id). */
export function samePin(left: PinnedAgentSession, right: PinnedAgentSession): boolean {
  if (left.repositoryPath !== right.repositoryPath) return false;
  if (left.agentSessionId || right.agentSessionId) {
    return left.agent === right.agent && left.agentSessionId === right.agentSessionId;
  }
  return pinTabId(left) === pinTabId(right);
}

export const pinTabId = (pin: PinnedAgentSession): number => pin.tabId ?? pin.sessionId;

export function pinOfTab(pins: readonly PinnedAgentSession[], tabId: number): PinnedAgentSession | undefined {
  return pins.find((pin) => pinTabId(pin) === tabId);
}

/** The pin for a tab as it is now, filed under `path`. */
export function pinForTab(path: string, tab: AgentTab): PinnedAgentSession {
  const pin: PinnedAgentSession = { repositoryPath: path, sessionId: tab.id, tabId: tab.id, agent: tab.agent };
  if (tab.agentSessionId) pin.agentSessionId = tab.agentSessionId;
  if (tab.agentSessionOrigin) pin.agentSessionOrigin = tab.agentSessionOrigin;
  if (tab.alias) pin.alias = tab.alias;
  if (tab.emptyOrigin) pin.emptyOrigin = true;
  return pin;
}

/** A tab rebuilt from a pin or a stored entry. */
export function tabFromEntry(entry: StoredAgentTabEntry | PinnedAgentSession, id: number, index: number): AgentTab {
  const tab: AgentTab = { id, label: `${entry.agent === "claude" ? "Claude" : "Codex"} ${index}`, agent: entry.agent };
  if (entry.agentSessionId) {
    tab.agentSessionId = entry.agentSessionId;
    tab.agentSessionOwned = true;
  }
  if (entry.alias) tab.alias = entry.alias;
  if (entry.agentSessionOrigin && entry.agentSessionOrigin !== entry.repositoryPath) tab.agentSessionOrigin = entry.agentSessionOrigin;
  if (entry.emptyOrigin) tab.emptyOrigin = true;
  return tab;
}

export function findTab(sideStates: Readonly<Record<string, AgentPanelState>>, tabId: number): { path: string; tab: AgentTab } | null {
  for (const [path, state] of Object.entries(sideStates)) {
    const tab = state.sessions.find((session) => session.id === tabId);
    if (tab) return { path, tab };
  }
  return null;
}

/**
 * Pins whose tab no longer exists get their tab back in their repository (a fresh id) and the pin
 * takes the new id; a pin whose conversation already has a tab there takes that tab's id.
 */
export function repairPins(
  pins: readonly PinnedAgentSession[],
  sideStates: Readonly<Record<string, AgentPanelState>>,
  newId: () => number,
): { pins: PinnedAgentSession[]; sideStates: Record<string, AgentPanelState> } {
  let states = { ...sideStates };
  let changed = false;
  const repaired = pins.map((pin) => {
    if (pinTabId(pin) > 0 && findTab(states, pinTabId(pin))) return pin;
    changed = true;
    const state = states[pin.repositoryPath] ?? { sessions: [], activeId: null };
    const same = pin.agentSessionId
      ? state.sessions.find((tab) => tab.agent === pin.agent && tab.agentSessionId === pin.agentSessionId)
      : undefined;
    if (same) return { ...pin, sessionId: same.id, tabId: same.id };
    const tab = tabFromEntry(pin, newId(), state.sessions.length + 1);
    states = { ...states, [pin.repositoryPath]: { sessions: [...state.sessions, tab], activeId: state.activeId ?? tab.id } };
    return { ...pin, sessionId: tab.id, tabId: tab.id };
  });
  return changed ? { pins: repaired, sideStates: states } : { pins: [...pins], sideStates: { ...sideStates } };
}
