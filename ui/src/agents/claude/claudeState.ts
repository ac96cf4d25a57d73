// What a Claude tab's conversation holds between events: the messages, the turn and its
// requests, the reply each agent is writing, tool uses waiting for their results and the
// delegated tasks. Changed only through the pure steps of claudeEvents.ts and claudeTurn.ts.
import type { Activity, ConversationAgent, ConversationMessage, Interaction } from "../conversation/conversationTypes";
import type { RateLimits } from "./rateLimits";
import type { ToolUse } from "./claudeTools";

export interface PendingTool {
  use: ToolUse;
  agent?: ConversationAgent;
}

export interface Delegation {
  label: string;
  instruction: string;
  running: boolean;
}

export interface ClaudeConversation {
  messages: ConversationMessage[];
  conversationId: string | null;
  /** A turn runs. */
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
  /** Claude Code has a scheduled turn pending. */
  scheduled: boolean;
  /** The agent process ended by itself; the next message starts it again. */
  sessionEnded: boolean;
  commands: string[];
  sessionModel: string | null;
  sessionEffort: string | null;
  /** Channel (root or a sub-agent) → the id of the reply it is writing. */
  replies: Record<string, string>;
  /** The request of another view that the running turn answers, with the answer so far. */
  agentRequest: { requestId: string; text: string } | null;
  /** Tool uses waiting for their results, by tool use id. */
  tools: Record<string, PendingTool>;
  /** Delegated tasks of this conversation, by the tool use id that started them. */
  delegations: Record<string, Delegation>;
  /** Paths the agent reported editing in this turn. */
  reportedPaths: string[];
  /** Image paths the user attached in this tab. */
  attachedImages: string[];
  nextId: number;
}

export type ClaudeEffect =
  | { kind: "respond"; requestId: string; result: unknown }
  | { kind: "conversationId"; id: string }
  | { kind: "rateLimits"; limits: RateLimits }
  | { kind: "transcriptRefresh" }
  | { kind: "turnStarted" }
  | { kind: "turnEnded" }
  | { kind: "requestCompleted"; requestId: string; text: string }
  | { kind: "delegation"; label: string; instruction: string }
  | { kind: "refreshFiles"; activityId: string };

export interface Step {
  state: ClaudeConversation;
  effects: ClaudeEffect[];
}

export function initialConversation(conversationId: string | null): ClaudeConversation {
  return {
    messages: [],
    conversationId,
    sending: false,
    turnStartedAt: null,
    waitingSince: null,
    pausedMs: 0,
    pending: [],
    error: null,
    rateLimited: false,
    scheduled: false,
    sessionEnded: false,
    commands: [],
    sessionModel: null,
    sessionEffort: null,
    replies: {},
    agentRequest: null,
    tools: {},
    delegations: {},
    reportedPaths: [],
    attachedImages: [],
    nextId: 1,
  };
}

// The steps below serve any agent's conversation that keeps these fields (the Codex tab's too).
interface MessageList {
  messages: ConversationMessage[];
}

interface TurnClock {
  pending: readonly unknown[];
  turnStartedAt: number | null;
  waitingSince: number | null;
  pausedMs: number;
}

/** A fresh id with a prefix, and the state that has used it. */
export function freshId<S extends { nextId: number }>(state: S, prefix: string): [string, S] {
  return [`${prefix}-${state.nextId}`, { ...state, nextId: state.nextId + 1 }];
}

export function findMessage(state: MessageList, id: string): ConversationMessage | undefined {
  return state.messages.find((message) => message.id === id);
}

/** Replaces the message of the same id in place, or appends it. */
export function putMessage<S extends MessageList>(state: S, message: ConversationMessage): S {
  const index = state.messages.findIndex((candidate) => candidate.id === message.id);
  const messages = [...state.messages];
  if (index < 0) messages.push(message);
  else messages[index] = message;
  return { ...state, messages };
}

export function changeMessage<S extends MessageList>(state: S, id: string, change: (message: ConversationMessage) => ConversationMessage): S {
  const current = findMessage(state, id);
  return current ? putMessage(state, change(current)) : state;
}

/** The activity's card, its fields laid over an existing card of the same id. */
export function putActivity<S extends MessageList>(state: S, activity: Activity): S {
  const current = findMessage(state, activity.id);
  const merged: Activity = current?.activity ? { ...current.activity, ...withoutUndefined(activity) } : activity;
  return putMessage(state, { ...(current ?? { id: activity.id, role: "activity", text: "" }), activity: merged });
}

function withoutUndefined<T extends object>(value: T): Partial<T> {
  return Object.fromEntries(Object.entries(value).filter(([, field]) => field !== undefined)) as Partial<T>;
}

/** The waiting time ends when no request is left. */
export function stopWaiting<S extends TurnClock>(state: S, now: number): S {
  if (state.pending.length > 0 || state.waitingSince === null) return state;
  return { ...state, pausedMs: state.pausedMs + Math.max(0, now - state.waitingSince), waitingSince: null };
}

/** Milliseconds the running turn has worked, without the time it waited for the user. */
export function elapsedMs(state: TurnClock, now: number): number {
  if (state.turnStartedAt === null) return 0;
  const waiting = state.waitingSince === null ? 0 : now - state.waitingSince;
  return Math.max(0, now - state.turnStartedAt - state.pausedMs - waiting);
}
