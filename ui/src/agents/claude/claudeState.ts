// What a Claude tab's conversation holds between events: the messages, the turn and its
// requests, the reply each agent is writing, tool uses waiting for their results and the
// delegated tasks. Changed only through the pure steps of claudeEvents.ts and claudeTurn.ts.
import type { Activity, ConversationAgent, ConversationMessage } from "../conversation/conversationTypes";
import { initialSessionConversation, type SessionConversation, type SessionEffect } from "../session/sessionState";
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

export interface ClaudeConversation extends SessionConversation {
  conversationId: string | null;
  /** Claude Code has a scheduled turn pending. */
  scheduled: boolean;
  commands: string[];
  /** Channel (root or a sub-agent) → the id of the reply it is writing. */
  replies: Record<string, string>;
  /** Tool uses waiting for their results, by tool use id. */
  tools: Record<string, PendingTool>;
  /** Delegated tasks of this conversation, by the tool use id that started them. */
  delegations: Record<string, Delegation>;
  /** Image paths the user attached in this tab. */
  attachedImages: string[];
}

export type ClaudeEffect =
  | SessionEffect
  | { kind: "respond"; requestId: string; result: unknown }
  | { kind: "transcriptRefresh" }
  | { kind: "delegation"; label: string; instruction: string }
  | { kind: "refreshFiles"; activityId: string };

export interface Step {
  state: ClaudeConversation;
  effects: ClaudeEffect[];
}

export function initialConversation(conversationId: string | null): ClaudeConversation {
  return { ...initialSessionConversation(), conversationId, scheduled: false, commands: [], replies: {}, tools: {}, delegations: {}, attachedImages: [] };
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
