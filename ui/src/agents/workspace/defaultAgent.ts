// Which agent a repository uses without asking, and what the title bar shows of the agents.
import type { AgentKind, AgentPresentation, AvailableAgents } from "./agentWorkspaceTypes";

export const AGENT_KINDS: readonly AgentKind[] = ["claude", "codex"];

export const AGENT_LABELS: Record<AgentKind, "Claude" | "Codex"> = { claude: "Claude", codex: "Codex" };

export function isAgentKind(value: unknown): value is AgentKind {
  return value === "claude" || value === "codex";
}

export function availableKinds(available: AvailableAgents | null): AgentKind[] {
  if (!available) return [];
  return AGENT_KINDS.filter((kind) => available[kind]);
}

export const bothAvailable = (available: AvailableAgents | null) => availableKinds(available).length === 2;

/** The stored preference while that agent is available, else the only available agent, else none. */
export function defaultAgent(available: AvailableAgents | null, preference: AgentKind | null | undefined): AgentKind | null {
  const kinds = availableKinds(available);
  if (preference && kinds.includes(preference)) return preference;
  return kinds.length === 1 ? kinds[0] : null;
}

export function agentPresentation(available: AvailableAgents | null, preference: AgentKind | null | undefined): AgentPresentation {
  const kinds = availableKinds(available);
  const kind = defaultAgent(available, preference);
  return {
    available: kinds.length > 0,
    defaultAgentKind: kind,
    defaultAgentLabel: kind ? AGENT_LABELS[kind] : null,
    options: kinds.map((option) => ({ kind: option, label: AGENT_LABELS[option] })),
  };
}
