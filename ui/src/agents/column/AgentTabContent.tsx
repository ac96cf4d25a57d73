// What one agent tab shows: a word that the agent is off when it cannot run and the tab has no
// conversation yet; otherwise the tab's live Claude or Codex conversation.
import type { ReactNode } from "react";
import { ClaudeTab } from "../claude/ClaudeTab";
import { CodexTab } from "../codex/CodexTab";
import type { AgentKind, AvailableAgents, CombinedAgentTab } from "../workspace/agentWorkspaceTypes";

const PRODUCT_NAMES: Record<AgentKind, string> = { claude: "Claude Code", codex: "Codex" };

export function unavailableText(agent: AgentKind): string {
  return `${PRODUCT_NAMES[agent]} is disabled or unavailable. Configure it in Settings → AI.`;
}

/** The conversation's folder: the tab's own origin when it has one, else where it is filed. */
export const conversationPath = (entry: CombinedAgentTab): string => entry.tab.agentSessionOrigin ?? entry.repositoryPath;

export function AgentTabContent({
  entry,
  availableAgents,
  originName,
  earlierConversations,
}: {
  entry: CombinedAgentTab;
  availableAgents: AvailableAgents | null;
  originName: string;
  earlierConversations: ReactNode;
}) {
  const { tab } = entry;
  if (!tab.agentSessionId && availableAgents !== null && !availableAgents[tab.agent]) {
    return <p className="agent-tab-unavailable">{unavailableText(tab.agent)}</p>;
  }
  if (tab.agent === "claude") return <ClaudeTab entry={entry} availableAgents={availableAgents} originName={originName} earlierConversations={earlierConversations} />;
  return <CodexTab entry={entry} availableAgents={availableAgents} originName={originName} earlierConversations={earlierConversations} />;
}
