// What the column's add button does: a new tab of the repository's default agent, else of the
// only installed one, else the agent choice when both are installed; nothing without an agent.
import type { AgentKind, AgentWorkspace } from "../workspace/agentWorkspaceTypes";
import { AGENT_NAMES } from "../transcript/transcriptRows";

export interface NewSessionAction {
  label: string;
  run: () => void;
}

export function newSessionAgent(workspace: Pick<AgentWorkspace, "availableAgents" | "presentation">): AgentKind | "choose" | null {
  const agents = workspace.availableAgents;
  if (!agents) return null;
  const installed = (["claude", "codex"] as const).filter((agent) => agents[agent]);
  const preferred = workspace.presentation.defaultAgentKind;
  if (preferred && installed.includes(preferred)) return preferred;
  if (installed.length === 1) return installed[0];
  return installed.length === 2 ? "choose" : null;
}

export function newSessionAction(workspace: AgentWorkspace): NewSessionAction | null {
  const agent = newSessionAgent(workspace);
  if (agent === null) return null;
  if (agent === "choose") return { label: "New agent session", run: workspace.requestChoice };
  return { label: `New ${AGENT_NAMES[agent]} session`, run: () => workspace.addTab(agent) };
}
