// What a tab without messages shows: where to start and the agent's earlier conversations. A
// live tab says to type a message (with what its provider adds); a tab that can only follow a
// transcript says that this build does not start live conversations.
import type { ReactNode } from "react";
import { OriginPicker } from "../conversation/OriginMenus";
import { ActiveSessions } from "./ActiveSessions";
import type { AgentKind } from "../workspace/agentWorkspaceTypes";
import { AGENT_NAMES } from "./transcriptRows";
import "./transcript.css";

export const LIVE_CONVERSATIONS_NOTE =
  "Live conversations are not available in this build. Choose an earlier conversation to follow its transcript.";
export const START_NOTE = "Type a message below to start a new session.";

interface Props {
  agent: AgentKind;
  originName: string;
  earlierConversations: ReactNode;
  /** The tab runs a live session. */
  live?: boolean;
  /** Shown after the note, before the earlier conversations. */
  children?: ReactNode;
}

export function AgentStartSurface({ agent, originName, earlierConversations, live = false, children }: Props) {
  return (
    <section className="agent-start-surface" aria-label={`Start a conversation with ${AGENT_NAMES[agent]}`}>
      <h2 className="agent-start-title">Start a conversation with {AGENT_NAMES[agent]}</h2>
      <div className="agent-start-origin">
        <span className="agent-start-origin-label">Conversation origin:</span> <OriginPicker fallbackName={originName} />
      </div>
      {live ? (
        <p className="agent-start-note">{START_NOTE}</p>
      ) : (
        <p className="agent-start-note" role="note">
          {LIVE_CONVERSATIONS_NOTE}
        </p>
      )}
      {children}
      {live && <ActiveSessions agent={agent} />}
      <div className="agent-start-earlier">{earlierConversations}</div>
    </section>
  );
}
