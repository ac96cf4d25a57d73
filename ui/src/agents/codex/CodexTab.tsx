// A Codex tab of the agent column: its runtime (made the first time the tab is shown and kept
// while hidden) wired to the workspace and the column's notifications, and its view; and the
// window's keeper, through which tabs gone from the workspace lose their runtime and session.
import { useCallback, useEffect, useState, type ReactNode } from "react";
import { openConversationFile, type ConversationFileHost } from "../column/conversationFiles";
import { windowConversationFiles } from "../column/windowConversationFiles";
import type { FileOpenRequest } from "../conversation/linkActions";
import { useAgentRequests } from "../requests/AgentRequestsProvider";
import type { AvailableAgents, CombinedAgentTab } from "../workspace/agentWorkspaceTypes";
import { RuntimeKeeper, tabInfo, workspacePort } from "../claude/ClaudeTab";
import type { TabRuntimes } from "../claude/claudeRuntimes";
import type { CodexSessionController, CodexTabInfo } from "./codexSession";
import { CodexView } from "./CodexView";
import { codexRuntimes } from "./windowCodexRuntimes";

interface Props {
  entry: CombinedAgentTab;
  availableAgents: AvailableAgents | null;
  originName: string;
  earlierConversations: ReactNode;
  files?: ConversationFileHost;
}

/** Mounted once for the window: runtimes of Codex tabs gone from the workspace end with their sessions. */
export function CodexRuntimeKeeper({ runtimes = codexRuntimes }: { runtimes?: Pick<TabRuntimes<CodexTabInfo, CodexSessionController>, "retainOnly"> }) {
  return <RuntimeKeeper agent="codex" runtimes={runtimes} />;
}

export function CodexTab({ entry, availableAgents, originName, earlierConversations, files = windowConversationFiles }: Props) {
  const requests = useAgentRequests();
  const info = tabInfo(entry, availableAgents, requests);
  const [controller] = useState(() => codexRuntimes.obtain(info, workspacePort(requests)));

  useEffect(() => {
    codexRuntimes.obtain(info, workspacePort(requests));
    controller.start();
  });

  useEffect(() => () => controller.hidden(), [controller]);

  const { repositoryPath, emptyOrigin } = info;
  const openFile = useCallback((request: FileOpenRequest) => openConversationFile(request, { repositoryPath, emptyOrigin }, files), [repositoryPath, emptyOrigin, files]);

  return (
    <CodexView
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
