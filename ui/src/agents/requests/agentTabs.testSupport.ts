// Combined tab entries as the column hands them over, for the request tests.
import type { AgentKind, AgentTab, CombinedAgentTab } from "../workspace/agentWorkspaceTypes";

export function combinedTab(id: number, agent: AgentKind, repositoryPath: string, over: Partial<AgentTab> & { originPath?: string } = {}): CombinedAgentTab {
  const { originPath, ...tab } = over;
  return {
    tab: { id, label: `Tab ${id}`, agent, ...tab },
    repositoryPath,
    originPath: originPath ?? repositoryPath,
    label: tab.alias ?? `tab ${id}`,
    pinned: false,
    status: null,
  };
}
