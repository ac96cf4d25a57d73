// The agent column's whole state: the tabs of every repository and what lies around them. The
// model's steps take it and give the next one; the store runs them and saves what changed.
import type {
  AgentPanelState,
  AgentTab,
  AgentTabStatus,
  AvailableAgents,
  PinnedAgentSession,
  RetainedAgentSession,
} from "./agentWorkspaceTypes";
import { EMPTY_STORED_STATE, type AgentStoredState } from "./agentStoredState";

export interface AgentColumnState {
  availableAgents: AvailableAgents | null;
  /** Per repository path: its agent tabs and the active one. */
  sideStates: Record<string, AgentPanelState>;
  pins: PinnedAgentSession[];
  retained: RetainedAgentSession[];
  statuses: Record<number, AgentTabStatus>;
  /** Tab ids in the order the user dragged them to, or froze by pinning. */
  savedOrder: number[];
  stored: AgentStoredState;
  selectedPath: string | null;
  columnOpen: boolean;
  choicePath: string | null;
  focusRequest: { path: string; tabId: number } | null;
  carriedTabId: number | null;
  /** The combined list's active tab with the origin it was shown for. */
  remembered: { tabId: number; originPath: string } | null;
  /** Repositories selected at least once in this run. */
  seenPaths: string[];
  /** The last conversation id reported per origin path, agent and tab. */
  lastReported: Record<string, string>;
}

export const INITIAL_COLUMN_STATE: AgentColumnState = {
  availableAgents: null,
  sideStates: {},
  pins: [],
  retained: [],
  statuses: {},
  savedOrder: [],
  stored: EMPTY_STORED_STATE,
  selectedPath: null,
  columnOpen: false,
  choicePath: null,
  focusRequest: null,
  carriedTabId: null,
  remembered: null,
  seenPaths: [],
  lastReported: {},
};

/** The path a tab's conversation belongs to: its origin override, else where it is filed. */
export const conversationPath = (path: string, tab: AgentTab) => tab.agentSessionOrigin ?? path;

export const agentTabTitle = (agent: AgentTab["agent"], index: number) => `${agent === "claude" ? "Claude" : "Codex"} ${index}`;

export function hasAnyAgentTab(sideStates: Readonly<Record<string, AgentPanelState>>): boolean {
  return Object.values(sideStates).some((state) => state.sessions.length > 0);
}

/** A side state with one tab replaced (by id) through `change`. */
export function mapTab(
  sideStates: Readonly<Record<string, AgentPanelState>>,
  tabId: number,
  change: (tab: AgentTab) => AgentTab,
): Record<string, AgentPanelState> {
  const next: Record<string, AgentPanelState> = {};
  for (const [path, state] of Object.entries(sideStates)) {
    const index = state.sessions.findIndex((tab) => tab.id === tabId);
    if (index < 0) {
      next[path] = state;
      continue;
    }
    const sessions = [...state.sessions];
    sessions[index] = change(sessions[index]);
    next[path] = { sessions, activeId: state.activeId === tabId ? sessions[index].id : state.activeId };
  }
  return next;
}
