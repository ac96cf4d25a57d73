// Small builders for the agent column's tests: tabs, side states and column states.
import type { AgentKind, AgentPanelState, AgentTab, AvailableAgents } from "./agentWorkspaceTypes";
import { EMPTY_STORED_STATE, type AgentStoredState } from "./agentStoredState";
import { INITIAL_COLUMN_STATE, type AgentColumnState } from "./columnState";

export const A = "/work/alpha";
export const B = "/work/beta";
export const C = "/work/gamma";
export const EMPTY = "/home/me/.local/share/com.vellumark.desktop/empty-agent-origin";

export const BOTH: AvailableAgents = { claude: true, claudePath: "/usr/bin/claude", codex: true, codexPath: "/usr/bin/codex" };
export const CLAUDE_ONLY: AvailableAgents = { ...BOTH, codex: false, codexPath: null };
export const CODEX_ONLY: AvailableAgents = { ...BOTH, claude: false, claudePath: null };
export const NONE: AvailableAgents = { claude: false, claudePath: null, codex: false, codexPath: null };

export function counter(start = 100): () => number {
  let next = start;
  return () => ++next;
}

export function tab(id: number, agent: AgentKind = "claude", extra: Partial<AgentTab> = {}): AgentTab {
  return { id, label: `${agent === "claude" ? "Claude" : "Codex"} 1`, agent, ...extra };
}

export function side(tabs: AgentTab[], activeId: number | null = tabs[0]?.id ?? null): AgentPanelState {
  return { sessions: tabs, activeId };
}

export function stored(patch: Partial<AgentStoredState> = {}): AgentStoredState {
  return { ...EMPTY_STORED_STATE, ...patch };
}

export function column(patch: Partial<AgentColumnState> = {}): AgentColumnState {
  return { ...INITIAL_COLUMN_STATE, availableAgents: BOTH, ...patch };
}
