// The agent column's stored state: one normaliser per key that turns whatever is stored into a
// valid value (entries of the wrong type are dropped, the rest kept), a reader and a writer.
// Storage failures are swallowed by the storage layer; the caller's in-memory state goes on.
import { storageGetJson, storageSetJson } from "../../preferences/storage";
import type { AgentKind } from "./agentWorkspaceTypes";
import { isAgentKind } from "./defaultAgent";

export const AGENT_STORAGE_KEYS = {
  preferences: "vellumark:agent-preferences",
  terminalAccess: "vellumark:agent-terminal-access",
  panelVisibility: "vellumark:agent-panel-visibility",
  sessions: "vellumark:agent-sessions",
  sessionHistory: "vellumark:agent-session-history",
  sessionAliases: "vellumark:agent-session-aliases",
  sessionOrigins: "vellumark:agent-session-origins",
  pinnedSessions: "vellumark:pinned-agent-sessions",
  emptyOriginTabs: "vellumark:empty-origin-agent-tabs",
  tabOrder: "vellumark:agent-tab-order",
} as const;

const K = AGENT_STORAGE_KEYS;

export const SESSION_HISTORY_LIMIT = 20;
export const ALIAS_KEY_MAX_LENGTH = 8192;
export const ALIAS_MAX_LENGTH = 120;

const NUL = "\u0000";

export type PerRepository<T> = Record<string, T>;
export type PerAgent<T> = Partial<Record<AgentKind, T>>;

export interface RememberedSession {
  id: string;
  ownedByVellumark: boolean;
}

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

const nonBlank = (value: unknown): value is string => typeof value === "string" && value.trim() !== "";

// ---- per-repository flags and choices ----

export function normaliseAgentPreferences(value: unknown): PerRepository<AgentKind> {
  const kept: PerRepository<AgentKind> = {};
  if (isRecord(value)) for (const [path, agent] of Object.entries(value)) if (isAgentKind(agent)) kept[path] = agent;
  return kept;
}

export function normaliseTerminalAccess(value: unknown): PerRepository<true> {
  const kept: PerRepository<true> = {};
  if (isRecord(value)) for (const [path, flag] of Object.entries(value)) if (flag === true) kept[path] = true;
  return kept;
}

export function normalisePanelVisibility(value: unknown): PerRepository<boolean> {
  const kept: PerRepository<boolean> = {};
  if (isRecord(value)) for (const [path, flag] of Object.entries(value)) if (typeof flag === "boolean") kept[path] = flag;
  return kept;
}

// ---- remembered conversations ----

/** Repository → agent → the conversation last used there; a missing owner flag counts as owned. */
export function normaliseRememberedSessions(value: unknown): PerRepository<PerAgent<RememberedSession>> {
  const kept: PerRepository<PerAgent<RememberedSession>> = {};
  if (!isRecord(value)) return kept;
  for (const [path, agents] of Object.entries(value)) {
    if (!isRecord(agents)) continue;
    const entry: PerAgent<RememberedSession> = {};
    for (const [agent, session] of Object.entries(agents)) {
      if (!isAgentKind(agent) || !isRecord(session) || !nonBlank(session.id)) continue;
      entry[agent] = { id: session.id, ownedByVellumark: session.ownedByVellumark !== false };
    }
    if (Object.keys(entry).length > 0) kept[path] = entry;
  }
  return kept;
}

/** Repository → agent → conversation ids, newest first, each once, at most 20. */
export function normaliseSessionHistory(value: unknown): PerRepository<PerAgent<string[]>> {
  const kept: PerRepository<PerAgent<string[]>> = {};
  if (!isRecord(value)) return kept;
  for (const [path, agents] of Object.entries(value)) {
    if (!isRecord(agents)) continue;
    const entry: PerAgent<string[]> = {};
    for (const [agent, ids] of Object.entries(agents)) {
      if (!isAgentKind(agent) || !Array.isArray(ids)) continue;
      const unique = [...new Set(ids.filter(nonBlank))].slice(0, SESSION_HISTORY_LIMIT);
      if (unique.length > 0) entry[agent] = unique;
    }
    if (Object.keys(entry).length > 0) kept[path] = entry;
  }
  return kept;
}

export const aliasKey = (path: string, agent: AgentKind, sessionId: string) => `${path}${NUL}${agent}${NUL}${sessionId}`;
export const originKey = (agent: AgentKind, sessionId: string) => `${agent}${NUL}${sessionId}`;

/** Alias key → alias: non-blank aliases, cut to 120 characters; keys over 8,192 characters dropped. */
export function normaliseSessionAliases(value: unknown): Record<string, string> {
  const kept: Record<string, string> = {};
  if (!isRecord(value)) return kept;
  for (const [key, alias] of Object.entries(value)) {
    if (key.length > ALIAS_KEY_MAX_LENGTH || !nonBlank(alias)) continue;
    kept[key] = alias.slice(0, ALIAS_MAX_LENGTH);
  }
  return kept;
}

/** Agent, NUL, conversation id → the conversation's origin path. */
export function normaliseSessionOrigins(value: unknown): Record<string, string> {
  const kept: Record<string, string> = {};
  if (!isRecord(value)) return kept;
  for (const [key, path] of Object.entries(value)) {
    const [agent, id] = key.split(NUL);
    if (isAgentKind(agent) && nonBlank(id) && nonBlank(path)) kept[key] = path;
  }
  return kept;
}

export function normaliseTabOrder(value: unknown): string[] {
  return Array.isArray(value) ? [...new Set(value.filter((key): key is string => typeof key === "string" && key !== ""))] : [];
}

// ---- the stored form, read and written together ----

export interface AgentStoredState {
  preferences: PerRepository<AgentKind>;
  terminalAccess: PerRepository<true>;
  panelVisibility: PerRepository<boolean>;
  sessions: PerRepository<PerAgent<RememberedSession>>;
  sessionHistory: PerRepository<PerAgent<string[]>>;
  sessionAliases: Record<string, string>;
  sessionOrigins: Record<string, string>;
  tabOrder: string[];
}

export const EMPTY_STORED_STATE: AgentStoredState = {
  preferences: {},
  terminalAccess: {},
  panelVisibility: {},
  sessions: {},
  sessionHistory: {},
  sessionAliases: {},
  sessionOrigins: {},
  tabOrder: [],
};

const NORMALISERS: { [Name in keyof AgentStoredState]: (value: unknown) => AgentStoredState[Name] } = {
  preferences: normaliseAgentPreferences,
  terminalAccess: normaliseTerminalAccess,
  panelVisibility: normalisePanelVisibility,
  sessions: normaliseRememberedSessions,
  sessionHistory: normaliseSessionHistory,
  sessionAliases: normaliseSessionAliases,
  sessionOrigins: normaliseSessionOrigins,
  tabOrder: normaliseTabOrder,
};

const STORED_NAMES = Object.keys(NORMALISERS) as (keyof AgentStoredState)[];

export function readAgentStoredState(): AgentStoredState {
  const state = { ...EMPTY_STORED_STATE };
  for (const name of STORED_NAMES) (state as Record<string, unknown>)[name] = NORMALISERS[name](storageGetJson(K[name]));
  return state;
}

/** Writes the parts that changed since `previous` (all of them without it), normalised. */
export function writeAgentStoredState(next: AgentStoredState, previous?: AgentStoredState): void {
  for (const name of STORED_NAMES) {
    if (previous && previous[name] === next[name]) continue;
    storageSetJson(K[name], NORMALISERS[name](next[name]));
  }
}

// ---- small updates used by the column's steps ----

/** Remembers a conversation for (path, agent); an owned one also goes to the front of the history. */
export function rememberSession(stored: AgentStoredState, path: string, agent: AgentKind, id: string, owned: boolean): AgentStoredState {
  const sessions = { ...stored.sessions, [path]: { ...stored.sessions[path], [agent]: { id, ownedByVellumark: owned } } };
  if (!owned) return { ...stored, sessions };
  const earlier = (stored.sessionHistory[path]?.[agent] ?? []).filter((known) => known !== id);
  const ids = [id, ...earlier].slice(0, SESSION_HISTORY_LIMIT);
  const sessionHistory = { ...stored.sessionHistory, [path]: { ...stored.sessionHistory[path], [agent]: ids } };
  return { ...stored, sessions, sessionHistory };
}

/** Forgets the remembered conversation of (path, agent) only when it is `id`. */
export function forgetSession(stored: AgentStoredState, path: string, agent: AgentKind, id: string | undefined): AgentStoredState {
  if (!id || stored.sessions[path]?.[agent]?.id !== id) return stored;
  const agents = { ...stored.sessions[path] };
  delete agents[agent];
  const sessions = { ...stored.sessions };
  if (Object.keys(agents).length > 0) sessions[path] = agents;
  else delete sessions[path];
  return { ...stored, sessions };
}

export function setAlias(stored: AgentStoredState, key: string, alias: string | null): AgentStoredState {
  if ((stored.sessionAliases[key] ?? null) === alias) return stored;
  const sessionAliases = { ...stored.sessionAliases };
  if (alias === null) delete sessionAliases[key];
  else sessionAliases[key] = alias.slice(0, ALIAS_MAX_LENGTH);
  return { ...stored, sessionAliases };
}

export function withEntry<T>(map: PerRepository<T>, path: string, value: T): PerRepository<T> {
  return map[path] === value ? map : { ...map, [path]: value };
}
