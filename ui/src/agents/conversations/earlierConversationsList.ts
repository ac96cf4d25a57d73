// The rules and texts of the list of earlier conversations on a new tab's start surface, apart
// from its rendering: paging, what a failure leaves, and what each row says.
import type { AgentKind } from "../workspace/agentWorkspaceTypes";
import { agentAge, type AgeSettings } from "./agentAges";
import type { EarlierConversation } from "./earlierConversations";

export const FIRST_PAGE_SIZE = 20;
export const PAGE_STEP = 20;
export const MAX_CONVERSATIONS = 2_048;
export const SEARCH_DEBOUNCE_MS = 250;
export const MAX_SEARCH_LENGTH = 256;
/** How near the end of the list "Load more conversations" starts loading by itself. */
export const AUTO_LOAD_MARGIN_PX = 160;

const AGENT_NAMES: Record<AgentKind, string> = { claude: "Claude", codex: "Codex" };

export const nextLimit = (limit: number) => Math.min(MAX_CONVERSATIONS, limit + PAGE_STEP);

/** More may exist while the last answer filled the limit and the limit can still grow. */
export const canLoadMore = (shown: number, limit: number) => shown >= limit && limit < MAX_CONVERSATIONS;

/** A failed first page empties the list; a failed further page keeps what is shown. */
export const conversationsAfterFailure = (shown: EarlierConversation[], limit: number): EarlierConversation[] =>
  limit <= FIRST_PAGE_SIZE ? [] : shown;

export const searchLabel = (agent: AgentKind) => `Search ${AGENT_NAMES[agent]} conversations from the last seven days`;

export const repositoryFilterTitle = (repoOnly: boolean) =>
  repoOnly ? "Showing this repository only — click to show all" : "Showing all repositories — click to show this repository only";

export const emptyListText = (searchText: string) => (searchText.trim() ? "No matching conversations" : "No recent conversations");

export const loadMoreText = (loading: boolean) => (loading ? "Loading more conversations…" : "Load more conversations");

/** The folder's own name: the path's last segment. */
export function folderName(path: string): string {
  const segments = path.split(/[/\\]+/).filter((segment) => segment !== "");
  return segments[segments.length - 1] ?? path;
}

export interface ConversationRowTexts {
  label: string;
  lastMessage: string;
  origin: string;
  sessionId: string;
  age: string;
}

export function conversationRowTexts(conversation: EarlierConversation, now: number, settings: AgeSettings = {}): ConversationRowTexts {
  const alias = conversation.alias?.trim();
  return {
    label: alias || conversation.title,
    lastMessage: conversation.lastMessage,
    origin: conversation.emptyOrigin ? "EMPTY ORIGIN" : conversation.origin ? folderName(conversation.origin).toLocaleUpperCase() : "",
    sessionId: `Session ID: ${conversation.id}`,
    age: agentAge(conversation.updatedAt, now, settings),
  };
}
