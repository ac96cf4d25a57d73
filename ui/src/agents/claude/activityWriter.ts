// The conversation's activity record (for the lists of earlier conversations): written when a
// turn starts or ends, and at most every 5 s while text streams; only once the conversation
// has an id.
import type { AgentSessionActivityInput } from "../conversations/activityRecords";
import type { ConversationMessage } from "../conversation/conversationTypes";
import type { AgentKind } from "../workspace/agentWorkspaceTypes";

/** What a record is made of: the conversation's id and its messages. */
export interface RecordedConversation {
  conversationId: string | null;
  messages: readonly ConversationMessage[];
}

export const STREAM_ACTIVITY_MS = 5_000;

export interface RecordedTab {
  repositoryPath: string;
  alias: string | null;
  emptyOrigin: boolean;
}

export function activityRecord(conversation: RecordedConversation, tab: RecordedTab, now: number, agent: AgentKind = "claude"): AgentSessionActivityInput | null {
  const id = conversation.conversationId;
  if (id === null) return null;
  const last = [...conversation.messages].reverse().find((message) => message.role === "user" || message.role === "assistant");
  return { agent, sessionId: id, repositoryPath: tab.repositoryPath, title: tab.alias ?? "", updatedAt: now, emptyOrigin: tab.emptyOrigin, lastMessage: last?.text };
}

export class ActivityWriter {
  private lastWrite = Number.NEGATIVE_INFINITY;

  constructor(
    private readonly write: (record: AgentSessionActivityInput) => void,
    private readonly agent: AgentKind = "claude",
  ) {}

  turn(conversation: RecordedConversation, tab: RecordedTab, now: number): void {
    const record = activityRecord(conversation, tab, now, this.agent);
    if (!record) return;
    this.lastWrite = now;
    this.write(record);
  }

  streamed(conversation: RecordedConversation, tab: RecordedTab, now: number): void {
    if (now - this.lastWrite >= STREAM_ACTIVITY_MS) this.turn(conversation, tab, now);
  }
}
