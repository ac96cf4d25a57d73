// Which agents' conversation views in this build take a message from another view. A Codex tab
// still shows its stored transcript only, so nothing would accept a request sent to it and the
// caller would wait out the whole time-out: requests are kept to the agents whose views are live.
import type { AgentKind, AvailableAgents } from "../workspace/agentWorkspaceTypes";
import type { MessageRequestHost } from "./messageRequests";

export type LiveAgents = Readonly<Record<AgentKind, boolean>>;

export const CONVERSATIONS_TAKE_REQUESTS: LiveAgents = { claude: true, codex: false };

/** The installed agents whose conversation views take requests. */
export function liveAvailableAgents(available: AvailableAgents | null, live: LiveAgents = CONVERSATIONS_TAKE_REQUESTS): AvailableAgents | null {
  if (available === null) return null;
  return { ...available, claude: available.claude && live.claude, codex: available.codex && live.codex };
}

/** Whether some installed agent can take a request at all. */
export const requestsPossible = (available: AvailableAgents | null, live: LiveAgents = CONVERSATIONS_TAKE_REQUESTS): boolean => {
  const agents = liveAvailableAgents(available, live);
  return agents !== null && (agents.claude || agents.codex);
};

/**
 * The column as the message requests see it: only the live agents are installed, only their tabs
 * can be targets, and a default agent that cannot take the request is no default.
 */
export function liveMessageHost(host: MessageRequestHost, live: LiveAgents = CONVERSATIONS_TAKE_REQUESTS): MessageRequestHost {
  return {
    availableAgents: () => liveAvailableAgents(host.availableAgents(), live),
    defaultAgent: (repositoryPath) => {
      const agent = host.defaultAgent(repositoryPath);
      return agent !== null && live[agent] ? agent : null;
    },
    selectedRepositoryPath: () => host.selectedRepositoryPath(),
    tabs: () => host.tabs().filter((entry) => live[entry.tab.agent]),
    activeTabId: () => host.activeTabId(),
    showTab: (repositoryPath, agent, tabId) => host.showTab(repositoryPath, agent, tabId),
  };
}
