// The agent marks of the repository tab strip: per origin path, whether an unpinned agent tab of
// a repository waits for the user or finished a turn nobody has looked at yet.
import type { AgentPanelState, AgentTabStatus, PinnedAgentSession } from "./agentWorkspaceTypes";
import { conversationPath } from "./columnState";
import { isEmptyOriginPath } from "./emptyOrigin";
import { pinTabId } from "./pins";

export type RepositoryAttention = "needs-attention" | "turn-complete";

export function repositoryAttention(
  sideStates: Readonly<Record<string, AgentPanelState>>,
  pins: readonly PinnedAgentSession[],
  statuses: Readonly<Record<number, AgentTabStatus>>,
): Record<string, RepositoryAttention> {
  const pinned = new Set(pins.map(pinTabId));
  const marks: Record<string, RepositoryAttention> = {};
  for (const [path, state] of Object.entries(sideStates)) {
    for (const tab of state.sessions) {
      const status = statuses[tab.id];
      const origin = conversationPath(path, tab);
      if (pinned.has(tab.id) || tab.emptyOrigin || isEmptyOriginPath(origin)) continue;
      if (status === "attention") marks[origin] = "needs-attention";
      else if (status === "completed" && marks[origin] !== "needs-attention") marks[origin] = "turn-complete";
    }
  }
  return marks;
}
