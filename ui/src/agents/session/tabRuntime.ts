// An agent tab's runtime as its React component holds it: made the first time the tab is shown
// and kept while hidden, started then and handed the tab's latest props on every render, told
// when the view goes; and the window's keeper, through which tabs gone from the workspace lose
// their runtime and session.
import { useCallback, useEffect, useState } from "react";
import { openConversationFile, type ConversationFileHost } from "../column/conversationFiles";
import type { FileOpenRequest } from "../conversation/linkActions";
import { useAgentRequests } from "../requests/AgentRequestsProvider";
import type { TabRuntime, TabRuntimes } from "../claude/claudeRuntimes";
import type { AgentKind, AvailableAgents, CombinedAgentTab } from "../workspace/agentWorkspaceTypes";
import { agentTabIds, tabInfo, workspacePort, type AgentTabInfo } from "./agentTabInfo";

export interface TabController extends TabRuntime<AgentTabInfo> {
  start(): void;
  hidden(): void;
}

export function useTabRuntime<Controller extends TabController>(runtimes: TabRuntimes<AgentTabInfo, Controller>, entry: CombinedAgentTab, availableAgents: AvailableAgents | null, files: ConversationFileHost) {
  const requests = useAgentRequests();
  const info = tabInfo(entry, availableAgents, requests);
  const [controller] = useState(() => runtimes.obtain(info, workspacePort(requests)));

  // The runtime starts the first time the tab is shown and follows the tab's latest props.
  useEffect(() => {
    runtimes.obtain(info, workspacePort(requests));
    controller.start();
  });

  useEffect(() => () => controller.hidden(), [controller]);

  const { repositoryPath, emptyOrigin } = info;
  const openFile = useCallback((request: FileOpenRequest) => openConversationFile(request, { repositoryPath, emptyOrigin }, files), [repositoryPath, emptyOrigin, files]);
  return { controller, info, openFile };
}

/**
 * Mounted once for the window per agent (inside the agent requests): the runtimes of hidden tabs
 * keep running, and those of tabs gone from the workspace end with their sessions, also while
 * none of the agent's tabs is shown.
 */
export function useRuntimeKeeper(agent: AgentKind, runtimes: Pick<TabRuntimes<AgentTabInfo, TabRuntime<AgentTabInfo>>, "retainOnly">): void {
  const workspace = useAgentRequests()?.workspace ?? null;
  const ids = workspace ? [...agentTabIds(workspace, agent)].sort((left, right) => left - right).join(",") : null;
  useEffect(() => {
    if (ids === null) return;
    runtimes.retainOnly(new Set(ids === "" ? [] : ids.split(",").map(Number)));
  }, [ids, runtimes]);
}
