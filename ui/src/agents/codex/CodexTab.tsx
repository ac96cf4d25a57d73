// A Codex tab of the agent column: its runtime wired to the workspace and the column's
// notifications, and its view; and the window's keeper of the Codex runtimes.
import type { ReactNode } from "react";
import type { ConversationFileHost } from "../column/conversationFiles";
import { windowConversationFiles } from "../column/windowConversationFiles";
import type { TabRuntimes } from "../claude/claudeRuntimes";
import { useRuntimeKeeper, useTabRuntime } from "../session/tabRuntime";
import type { AvailableAgents, CombinedAgentTab } from "../workspace/agentWorkspaceTypes";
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
  useRuntimeKeeper("codex", runtimes);
  return null;
}

export function CodexTab({ entry, availableAgents, originName, earlierConversations, files = windowConversationFiles }: Props) {
  const { controller, info, openFile } = useTabRuntime(codexRuntimes, entry, availableAgents, files);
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
