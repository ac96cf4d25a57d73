// A Claude tab of the agent column: its runtime (made the first time the tab is shown and kept
// while hidden) wired to the workspace and the column's notifications, and its view; and the
// window's keeper, through which tabs gone from the workspace lose their runtime and session.
import { useCallback, useEffect, useState, type ReactNode } from "react";
import { openConversationFile, type ConversationFileHost } from "../column/conversationFiles";
import { windowConversationFiles } from "../column/windowConversationFiles";
import type { FileOpenRequest } from "../conversation/linkActions";
import { useAgentRequests, type AgentRequests } from "../requests/AgentRequestsProvider";
import type { AgentKind, AgentWorkspace, AvailableAgents, CombinedAgentTab } from "../workspace/agentWorkspaceTypes";
import type { ClaudeWorkspacePort } from "./claudeRuntimePorts";
import type { ClaudeTabInfo } from "./claudeSession";
import { ClaudeView } from "./ClaudeView";
import { repositoryChanged } from "./repositoryChange";
import type { ClaudeRuntimes } from "./claudeRuntimes";
import { claudeRuntimes } from "./windowClaudeRuntimes";

interface Props {
  entry: CombinedAgentTab;
  availableAgents: AvailableAgents | null;
  originName: string;
  earlierConversations: ReactNode;
  /** Where a file named in the conversation opens; the window's review unless given. */
  files?: ConversationFileHost;
}

/** What a tab's runtime follows of the tab: its folder, conversation, the agent's executable and whether it is shown. */
export function tabInfo(entry: CombinedAgentTab, availableAgents: AvailableAgents | null, requests: AgentRequests | null): ClaudeTabInfo {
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

export function workspacePort(requests: AgentRequests | null): ClaudeWorkspacePort {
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

export const claudeTabIds = (workspace: AgentWorkspace): Set<number> => agentTabIds(workspace, "claude");

/**
 * Mounted once for the window (inside the agent requests): the runtimes of hidden tabs keep
 * running, and those of tabs gone from the workspace end with their sessions, also while no
 * Claude tab is shown.
 */
export function ClaudeRuntimeKeeper({ runtimes = claudeRuntimes }: { runtimes?: Pick<ClaudeRuntimes, "retainOnly"> }) {
  return <RuntimeKeeper agent="claude" runtimes={runtimes} />;
}

/** The keeper of one agent's runtimes. */
export function RuntimeKeeper({ agent, runtimes }: { agent: AgentKind; runtimes: Pick<ClaudeRuntimes, "retainOnly"> }) {
  const workspace = useAgentRequests()?.workspace ?? null;
  const ids = workspace ? [...agentTabIds(workspace, agent)].sort((left, right) => left - right).join(",") : null;
  useEffect(() => {
    if (ids === null) return;
    runtimes.retainOnly(new Set(ids === "" ? [] : ids.split(",").map(Number)));
  }, [ids, runtimes]);
  return null;
}

export function ClaudeTab({ entry, availableAgents, originName, earlierConversations, files = windowConversationFiles }: Props) {
  const requests = useAgentRequests();
  const info = tabInfo(entry, availableAgents, requests);
  const [controller] = useState(() => claudeRuntimes.obtain(info, workspacePort(requests)));

  // The runtime starts the first time the tab is shown and follows the tab's latest props.
  useEffect(() => {
    claudeRuntimes.obtain(info, workspacePort(requests));
    controller.start();
  });

  useEffect(() => () => controller.hidden(), [controller]);

  const { repositoryPath, emptyOrigin } = info;
  const openFile = useCallback((request: FileOpenRequest) => openConversationFile(request, { repositoryPath, emptyOrigin }, files), [repositoryPath, emptyOrigin, files]);

  return (
    <ClaudeView
      controller={controller}
      repositoryPath={info.repositoryPath}
      originName={originName}
      sessionName={entry.label}
      visible={info.active}
      earlierConversations={earlierConversations}
      onOpenFile={openFile}
    />
  );
}
