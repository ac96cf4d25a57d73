// The agent column as the requests see it: read from the workspace's latest value at each call,
// so a tab added a moment ago is found by the next send.
import { storageGetJson, storageSetJson } from "../../preferences/storage";
import type { AgentKind, AgentWorkspace } from "../workspace/agentWorkspaceTypes";
import type { MessageRequestHost } from "./messageRequests";
import type { ReviewHandoffHost } from "./reviewHandoff";

export interface AgentRequestHost extends MessageRequestHost, ReviewHandoffHost {
  rememberPreference(repositoryPath: string, agent: AgentKind): void;
  /** A notification's "Open conversation": access acknowledged, column open, tab active. */
  openConversation(repositoryPath: string, tabId: number): void;
}

// Until the workspace offers these itself, the stored forms are written directly.
function storeUnder(key: string, repositoryPath: string, value: unknown): void {
  const current = storageGetJson(key);
  const map = typeof current === "object" && current !== null && !Array.isArray(current) ? current : {};
  storageSetJson(key, { ...map, [repositoryPath]: value });
}

export function workspaceRequestHost(current: () => AgentWorkspace): AgentRequestHost {
  const ensureOpen = (workspace: AgentWorkspace) => {
    if (!workspace.columnOpen) workspace.show();
  };
  return {
    availableAgents: () => current().availableAgents,
    defaultAgent: (repositoryPath) => {
      const workspace = current();
      return workspace.selectedRepositoryPath === repositoryPath ? workspace.presentation.defaultAgentKind : null;
    },
    selectedRepositoryPath: () => current().selectedRepositoryPath,
    tabs: () => current().tabs,
    activeTabId: () => current().activeTabId,
    // Adding a tab opens the column itself; showing a closed column first could open a
    // default tab beside the one asked for.
    showTab: (_repositoryPath, agent, tabId) => {
      const workspace = current();
      if (tabId === null) return workspace.addTab(agent);
      ensureOpen(workspace);
      workspace.selectTab(tabId);
    },
    requestChoice: () => current().requestChoice(),
    rememberPreference: (repositoryPath, agent) => {
      const workspace = current();
      if (workspace.rememberDefaultAgent) workspace.rememberDefaultAgent(repositoryPath, agent);
      else storeUnder("vellumark:agent-preferences", repositoryPath, agent);
    },
    openConversation: (repositoryPath, tabId) => {
      const workspace = current();
      if (workspace.acknowledgeAgentAccess) workspace.acknowledgeAgentAccess(repositoryPath);
      else storeUnder("vellumark:agent-terminal-access", repositoryPath, true);
      ensureOpen(workspace);
      workspace.selectTab(tabId);
    },
  };
}
