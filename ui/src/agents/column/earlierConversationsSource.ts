// The earlier-conversations list of a start surface asks the backend with what this
// application knows beside it: the stored aliases, remembered conversations and their history,
// and which of the column's tabs are pinned.
import { queryRecentAgentSessions } from "../../ipc";
import { earlierConversationsQuery, type QueryRecentAgentSessions } from "../conversations/earlierConversations";
import type { EarlierConversationsQueryFunction } from "../conversations/EarlierConversations";
import { readAgentStoredState } from "../workspace/agentStoredState";
import type { CombinedAgentTab, PinnedAgentSession } from "../workspace/agentWorkspaceTypes";
import { isEmptyOriginPath } from "../workspace/emptyOrigin";

export function pinsOfTabs(tabs: readonly CombinedAgentTab[]): PinnedAgentSession[] {
  return tabs
    .filter((entry) => entry.pinned)
    .map((entry) => ({
      repositoryPath: entry.originPath,
      sessionId: entry.tab.id,
      agent: entry.tab.agent,
      ...(entry.tab.agentSessionId ? { agentSessionId: entry.tab.agentSessionId } : {}),
      tabId: entry.tab.id,
    }));
}

const fromBackend: QueryRecentAgentSessions = (query) => queryRecentAgentSessions(query);

export function earlierConversationsSource(tabs: () => readonly CombinedAgentTab[]): EarlierConversationsQueryFunction {
  return earlierConversationsQuery(() => {
    const stored = readAgentStoredState();
    return {
      aliases: stored.sessionAliases,
      pins: pinsOfTabs(tabs()),
      rememberedSessions: stored.sessions,
      history: stored.sessionHistory,
      isEmptyOrigin: isEmptyOriginPath,
    };
  }, fromBackend);
}
