// The agent column as the window mounts it: repository names from the open repository tabs,
// the earlier-conversations list on every start surface and the menu of all open agent tabs.
import { useMemo, useRef } from "react";
import { useWorkspace, workspace as repositories } from "../../store/workspace";
import { EarlierConversations } from "../conversations/EarlierConversations";
import { OpenAgentTabsMenu } from "../conversations/OpenAgentTabsMenu";
import type { AgentWorkspace } from "../workspace/agentWorkspaceTypes";
import { AgentColumn, type AgentColumnSlots } from "./AgentColumn";
import { conversationPath } from "./AgentTabContent";
import { earlierConversationsSource } from "./earlierConversationsSource";

function lastSegment(path: string): string {
  return path.split(/[\\/]/).filter(Boolean).pop() ?? path;
}

const showRepositoryTab = (path: string) => repositories.activateTab(path);

export function WindowAgentColumn({ workspace }: { workspace: AgentWorkspace }) {
  const { tabs, tabNames } = useWorkspace();
  const latest = useRef(workspace);
  latest.current = workspace;
  const query = useMemo(() => earlierConversationsSource(() => latest.current.tabs), []);
  const repositoryName = (path: string) => tabNames[path] ?? tabs.find((tab) => tab.path === path)?.name ?? lastSegment(path);
  const open = useMemo(() => tabs.map((tab) => ({ path: tab.path, name: tabNames[tab.path] ?? tab.name ?? lastSegment(tab.path) })), [tabs, tabNames]);
  const slots: AgentColumnSlots = {
    repositoryName,
    earlierConversations: (entry) => (
      <EarlierConversations
        tabId={entry.tab.id}
        agent={entry.tab.agent}
        cwd={entry.tab.emptyOrigin && workspace.emptyOriginPath ? workspace.emptyOriginPath : conversationPath(entry)}
        query={query}
        onResume={(summary, emptyOrigin) => workspace.resumeConversation(entry.tab.id, summary, emptyOrigin)}
      />
    ),
    repositories: open,
    showRepository: showRepositoryTab,
    openTabsMenu: (close, anchor) => <OpenAgentTabsMenu workspace={workspace} originName={repositoryName} anchor={anchor} onClose={close} />,
  };
  return <AgentColumn workspace={workspace} slots={slots} />;
}
