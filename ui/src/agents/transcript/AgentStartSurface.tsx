// What a tab without a conversation shows: the agent's earlier conversations to follow, and
// word that this build does not start live conversations.
import type { ReactNode } from "react";
import type { AgentKind } from "../workspace/agentWorkspaceTypes";
import { AGENT_NAMES } from "./transcriptRows";
import "./transcript.css";

export const LIVE_CONVERSATIONS_NOTE =
  "Live conversations are not available in this build. Choose an earlier conversation to follow its transcript.";

export function AgentStartSurface({ agent, originName, earlierConversations }: { agent: AgentKind; originName: string; earlierConversations: ReactNode }) {
  return (
    <section className="agent-start-surface" aria-label={`Start a conversation with ${AGENT_NAMES[agent]}`}>
      <h2 className="agent-start-title">Start a conversation with {AGENT_NAMES[agent]}</h2>
      <div className="agent-start-origin">
        <span className="agent-start-origin-label">Conversation origin:</span> <span className="agent-start-origin-name">{originName}</span>
      </div>
      <p className="agent-start-note" role="note">
        {LIVE_CONVERSATIONS_NOTE}
      </p>
      <div className="agent-start-earlier">{earlierConversations}</div>
    </section>
  );
}
