// A Claude tab of the agent column: its runtime wired to the workspace and the column's
// notifications, and its view; and the window's keeper of the Claude runtimes.
import type { ReactNode } from "react";
import type { ConversationFileHost } from "../column/conversationFiles";
import { windowConversationFiles } from "../column/windowConversationFiles";
import { useRuntimeKeeper, useTabRuntime } from "../session/tabRuntime";
import type { AvailableAgents, CombinedAgentTab } from "../workspace/agentWorkspaceTypes";
import type { ClaudeRuntimes } from "./claudeRuntimes";
import { ClaudeView } from "./ClaudeView";
import { claudeRuntimes } from "./windowClaudeRuntimes";

interface Props {
  entry: CombinedAgentTab;
  availableAgents: AvailableAgents | null;
  originName: string;
  earlierConversations: ReactNode;
  /** Where a file named in the conversation opens; the window's review unless given. */
  files?: ConversationFileHost;
}

/** Mounted once for the window: runtimes of Claude tabs gone from the workspace end with their sessions. */
export function ClaudeRuntimeKeeper({ runtimes = claudeRuntimes }: { runtimes?: Pick<ClaudeRuntimes, "retainOnly"> }) {
  useRuntimeKeeper("claude", runtimes);
  return null;
}

export function ClaudeTab({ entry, availableAgents, originName, earlierConversations, files = windowConversationFiles }: Props) {
  const { controller, info, openFile } = useTabRuntime(claudeRuntimes, entry, availableAgents, files);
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
