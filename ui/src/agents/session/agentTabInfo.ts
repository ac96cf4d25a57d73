// What an agent tab's runtime follows of its tab (its folder, conversation, the agent's
// executable and whether it is shown), and the workspace it reports to through the column.
import type { AgentRequests } from "../requests/AgentRequestsProvider";
import { repositoryChanged } from "../claude/repositoryChange";
import type { AgentKind, AgentWorkspace, AvailableAgents, CombinedAgentTab } from "../workspace/agentWorkspaceTypes";
import type { WorkspacePort } from "./sessionPorts";

export interface AgentTabInfo {
  tabId: number;
  /** The conversation's folder, where the agent runs. */
  repositoryPath: string;
  /** The tab's conversation id (a Codex thread id) when it was opened. */
  conversationId: string | null;
  /** The agent's executable while it is enabled and found, else null. */
  executablePath: string | null;
  /** The tab is the one shown. */
  active: boolean;
  alias: string | null;
  emptyOrigin: boolean;
}

export function tabInfo(entry: CombinedAgentTab, availableAgents: AvailableAgents | null, requests: AgentRequests | null): AgentTabInfo {
  const { tab } = entry;
  const workspace = requests?.workspace;
  const emptyOriginPath = tab.emptyOrigin ? (workspace?.emptyOriginPath ?? null) : null;
  return {
    tabId: tab.id,
    repositoryPath: emptyOriginPath ?? tab.agentSessionOrigin ?? entry.repositoryPath,
    conversationId: tab.agentSessionId ?? null,
    executablePath: executableOf(entry.tab.agent, availableAgents),
    // Drawn only as the column's active tab; hidden behind the agent choice.
    active: workspace ? workspace.columnOpen && workspace.activeTabId === tab.id && workspace.choicePath === null : true,
    alias: tab.alias ?? null,
    emptyOrigin: tab.emptyOrigin === true,
  };
}

function executableOf(agent: AgentKind, availableAgents: AvailableAgents | null): string | null {
  if (agent === "codex") return availableAgents?.codex ? availableAgents.codexPath : null;
  return availableAgents?.claude ? availableAgents.claudePath : null;
}

export function workspacePort(requests: AgentRequests | null): WorkspacePort {
  return {
    reportConversationId: (tabId, conversationId) => requests?.workspace.reportConversationId(tabId, conversationId),
    reportConversationMissing: (tabId) => requests?.workspace.reportConversationMissing(tabId),
    setTabStatus: (tabId, status) => requests?.workspace.setTabStatus(tabId, status),
    publishPrompt: (tabId, request) => requests?.prompts.set(tabId, request),
    repositoryChanged,
  };
}

/** The ids of the agent's tabs of every repository, not only those the column lists now. */
export function agentTabIds(workspace: AgentWorkspace, agent: AgentKind): Set<number> {
  const tabs = workspace.allTabs ?? workspace.tabs;
  return new Set(tabs.filter((entry) => entry.tab.agent === agent).map((entry) => entry.tab.id));
}
