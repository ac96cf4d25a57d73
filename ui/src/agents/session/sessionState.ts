// What every agent tab's conversation holds between events, whichever the agent: the messages,
// the running turn and its clock, the requests waiting for the user, the error line, the model
// the session reported and the request of another view the turn answers; and the effects of an
// event that reach outside the conversation for both agents.
import type { ConversationMessage, Interaction } from "../conversation/conversationTypes";
import type { RateLimits } from "../claude/rateLimits";

export interface SessionConversation {
  messages: ConversationMessage[];
  /** A turn runs (from the send until its completion). */
  sending: boolean;
  turnStartedAt: number | null;
  /** Since when the turn waits for the user; its time does not count as working. */
  waitingSince: number | null;
  pausedMs: number;
  /** Requests waiting for the user, oldest first. */
  pending: Interaction[];
  error: string | null;
  /** The error is a rate limit: it shows as the rate-limit card and clears itself at the reset. */
  rateLimited: boolean;
  /** The agent's process ended by itself; the next message starts it again. */
  sessionEnded: boolean;
  sessionModel: string | null;
  sessionEffort: string | null;
  /** The request of another view that the running turn answers, with the answer so far. */
  agentRequest: { requestId: string; text: string } | null;
  /** Paths the agent reported changing in this turn. */
  reportedPaths: string[];
  nextId: number;
}

export type SessionEffect =
  | { kind: "conversationId"; id: string }
  | { kind: "rateLimits"; limits: RateLimits }
  | { kind: "turnStarted" }
  | { kind: "turnEnded" }
  | { kind: "requestCompleted"; requestId: string; text: string };

export const initialSessionConversation = (): SessionConversation => ({
  messages: [],
  sending: false,
  turnStartedAt: null,
  waitingSince: null,
  pausedMs: 0,
  pending: [],
  error: null,
  rateLimited: false,
  sessionEnded: false,
  sessionModel: null,
  sessionEffort: null,
  agentRequest: null,
  reportedPaths: [],
  nextId: 1,
});
