// A Claude tab without messages: where to start, and the earlier conversations to resume.
import type { ReactNode } from "react";

export const START_TITLE = "Start a conversation with Claude";
export const START_NOTE = "Type a message below to start a new session.";

export function ClaudeStartSurface({ originName, earlierConversations }: { originName: string; earlierConversations: ReactNode }) {
  return (
    <section className="agent-start-surface" aria-label={START_TITLE}>
      <h2 className="agent-start-title">{START_TITLE}</h2>
      <div className="agent-start-origin">
        <span className="agent-start-origin-label">Conversation origin:</span> <span className="agent-start-origin-name">{originName}</span>
      </div>
      <p className="agent-start-note">{START_NOTE}</p>
      <div className="agent-start-earlier">{earlierConversations}</div>
    </section>
  );
}
