// One Claude Code event applied to a tab's conversation: a pure step that answers the new state
// and what the runtime must do about it (answer a request, report the conversation id, store
// rate limits, refresh the transcript or the turn's changes, announce a request's answer).
import type { ConversationMessage } from "../conversation/conversationTypes";
import { claudeRequest } from "./claudeInteractions";
import { claudeRateLimits } from "./claudeRateLimits";
import { CANCELLED_BY_CLAUDE } from "./claudeAnswers";
import { historyMessages, type RequestSetting } from "./claudeHistory";
import {
  changeMessage,
  findMessage,
  freshId,
  putActivity,
  putMessage,
  stopWaiting,
  type ClaudeConversation,
  type ClaudeEffect,
  type Step,
} from "./claudeState";
import { applyToolResults, applyToolUses, applyTaskNotification } from "./claudeToolSteps";
import { lineContent, taskNotificationOf, toolResultsOf, toolUsesOf } from "./claudeTools";
import { isRateLimitText, firstFailureText, shownErrorText } from "./errorText";
import { arrayOf, contentText, filledText, numberOf, objectOf, textOf } from "./json";
import { ROOT_CHANNEL, subagentOf, type SubagentIdentity } from "./subagents";

export interface ClaudeEvent {
  sessionId: string;
  kind: string;
  conversationId: string | null;
  text: string | null;
  requestId: string | null;
  requestMethod: string | null;
  data: unknown;
}

export interface EventContext {
  now: number;
  /** The settings the user messages of this conversation were sent with, oldest first. */
  requestSettings(): RequestSetting[];
}

export const COMPACTED_TITLE = "Context compacted";
export const COMPACTED_DETAIL = "Claude summarized the earlier conversation to make room for more work.";
export const NO_COMPACTED_SUMMARY = "Claude did not provide the compacted summary in this event.";
const FALLBACK_ERROR = "Claude reported an error.";

interface Ctx {
  event: ClaudeEvent;
  env: EventContext;
  effects: ClaudeEffect[];
}

type Handler = (state: ClaudeConversation, ctx: Ctx) => ClaudeConversation;

const who = (state: ClaudeConversation, data: unknown): SubagentIdentity | null =>
  subagentOf(data, (toolUseId) => state.delegations[toolUseId]?.label ?? null);

const agentOf = (identity: SubagentIdentity | null) => (identity ? { provider: "claude" as const, label: identity.label } : undefined);

/** The reply the root agent is writing, taken as the answer of another view's request. */
function collect(state: ClaudeConversation, messageId: string): ClaudeConversation {
  const message = findMessage(state, messageId);
  if (!state.agentRequest || !message) return state;
  return { ...state, agentRequest: { ...state.agentRequest, text: message.text } };
}

/** The turn is over: its request is answered with what was collected, requests left are closed. */
function endTurn(state: ClaudeConversation, ctx: Ctx, answer: string | null): ClaudeConversation {
  if (state.agentRequest) {
    ctx.effects.push({ kind: "requestCompleted", requestId: state.agentRequest.requestId, text: answer ?? state.agentRequest.text });
  }
  const wasRunning = state.sending || state.pending.length > 0;
  let next: ClaudeConversation = { ...state, agentRequest: null, sending: false, turnStartedAt: null, waitingSince: null, pausedMs: 0, replies: {} };
  for (const interaction of state.pending) next = changeMessage(next, interaction.id, (message) => ({ ...message, resolution: message.resolution ?? CANCELLED_BY_CLAUDE }));
  next = { ...next, pending: [] };
  if (wasRunning) ctx.effects.push({ kind: "turnEnded" });
  return next;
}

function failed(state: ClaudeConversation, ctx: Ctx): ClaudeConversation {
  const { event } = ctx;
  const raw = filledText(event.text) ?? firstFailureText(event.data) ?? filledText(objectOf(event.data)?.subtype) ?? FALLBACK_ERROR;
  const ended = endTurn(state, ctx, null);
  return { ...ended, error: shownErrorText(raw), rateLimited: isRateLimitText(raw) };
}

const turnStarted: Handler = (state, { env, effects }) => {
  effects.push({ kind: "turnStarted" });
  return { ...state, sending: true, sessionEnded: false, turnStartedAt: state.turnStartedAt ?? env.now };
};

const turnCompleted: Handler = (state, ctx) => {
  const { event } = ctx;
  // A sub-agent's result leaves the main turn running.
  if (who(state, event.data)) return state;
  if (objectOf(event.data)?.is_error === true) return failed(state, ctx);
  const result = filledText(event.text);
  let next = endTurn(state, ctx, result);
  if (result !== null && !hasRootReply(next, result)) {
    const [id, withId] = freshId(next, "result");
    next = putMessage(withId, { id, role: "assistant", text: result, animate: true });
  }
  return next;
};

/** A root reply with the same text since the user's last message. */
function hasRootReply(state: ClaudeConversation, text: string): boolean {
  const wanted = text.trim();
  for (let index = state.messages.length - 1; index >= 0; index -= 1) {
    const message: ConversationMessage = state.messages[index];
    if (message.role === "user") return false;
    if (message.role === "assistant" && !message.agent && message.text.trim() === wanted) return true;
  }
  return false;
}

/** A new reply of the channel, empty, remembered as the one it writes. */
function startReply(state: ClaudeConversation, channel: string, identity: SubagentIdentity | null, id?: string): [string, ClaudeConversation] {
  let next = state;
  let replyId = id;
  if (replyId === undefined) [replyId, next] = freshId(next, "reply");
  if (!findMessage(next, replyId)) {
    next = putMessage(next, { id: replyId, role: "assistant", text: "", animate: true, agent: agentOf(identity), observedAgentId: identity?.agentId ?? undefined });
  }
  return [replyId, { ...next, replies: { ...next.replies, [channel]: replyId } }];
}

const messageDelta: Handler = (state, { event }) => {
  const text = event.text ?? "";
  if (text === "") return state;
  const identity = who(state, event.data);
  const channel = identity?.channel ?? ROOT_CHANNEL;
  let id = state.replies[channel];
  let next = state;
  if (id === undefined || !findMessage(next, id)) [id, next] = startReply(next, channel, identity, id);
  next = changeMessage(next, id, (message) => ({ ...message, text: message.text + text }));
  return identity ? next : collect(next, id);
};

const messageStart: Handler = (state, { event }) => {
  const identity = who(state, event.data);
  const channel = identity?.channel ?? ROOT_CHANNEL;
  const id = textOf(objectOf(objectOf(objectOf(event.data)?.event)?.message)?.id);
  const replies = { ...state.replies };
  if (id) replies[channel] = id;
  else delete replies[channel];
  return { ...state, replies };
};

const assistantMessage: Handler = (state, ctx) => {
  const { event, effects } = ctx;
  const line = objectOf(event.data);
  if (line?.is_api_error_message === true || line?.isApiErrorMessage === true) return failed(state, ctx);
  const identity = who(state, event.data);
  const channel = identity?.channel ?? ROOT_CHANNEL;
  const dataId = textOf(objectOf(line?.message)?.id) ?? textOf(objectOf(objectOf(line?.event)?.message)?.id);
  let next = state;
  const text = event.text ?? "";
  if (text !== "") {
    const current = next.replies[channel];
    let id: string;
    if (dataId !== null && findMessage(next, dataId)) id = dataId;
    else if (current !== undefined && findMessage(next, current)) {
      // The reply streamed so far is this message: it takes the message's id.
      id = dataId ?? current;
      next = { ...next, messages: next.messages.map((message) => (message.id === current ? { ...message, id } : message)) };
    } else [id, next] = startReply(next, channel, identity, dataId ?? undefined);
    next = changeMessage(next, id, (message) => ({ ...message, text }));
    next = { ...next, replies: { ...next.replies, [channel]: id } };
    if (!identity) next = collect(next, id);
  }
  next = applyToolUses(next, toolUsesOf(lineContent(event.data)), agentOf(identity), effects);
  if (identity || Object.values(next.delegations).some((delegation) => delegation.running)) effects.push({ kind: "transcriptRefresh" });
  return next;
};

const userLine: Handler = (state, { event, effects }) => {
  const content = lineContent(event.data);
  let next = applyToolResults(state, toolResultsOf(content), effects);
  const text = contentText(content);
  const notification = text === null ? null : taskNotificationOf(text);
  if (notification) next = applyTaskNotification(next, notification);
  return next;
};

function compactionOutput(data: unknown): string {
  const line = objectOf(data);
  const meta = objectOf(line?.compactMetadata) ?? objectOf(line?.compact_metadata);
  const before = numberOf(meta?.preTokens) ?? numberOf(meta?.pre_tokens);
  const after = numberOf(meta?.postTokens) ?? numberOf(meta?.post_tokens);
  const lines: string[] = [];
  if (before !== null) lines.push(`Context before: ${before.toLocaleString()} tokens`);
  if (after !== null) lines.push(`Context after: ${after.toLocaleString()} tokens`);
  return lines.length > 0 ? lines.join("\n") : NO_COMPACTED_SUMMARY;
}

const sessionStarted: Handler = (state, { event }) => {
  const line = objectOf(event.data);
  let next = state;
  if (Array.isArray(line?.slash_commands)) {
    const commands = arrayOf(line.slash_commands)
      .map((entry) => textOf(entry) ?? textOf(objectOf(entry)?.name))
      .filter((name): name is string => name !== null && name !== "");
    next = { ...next, commands };
  }
  const model = filledText(line?.model);
  const effort = filledText(line?.effort) ?? filledText(line?.reasoning_effort);
  if (model !== null) next = { ...next, sessionModel: model };
  if (effort !== null) next = { ...next, sessionEffort: effort };
  if (line?.subtype === "compact_boundary") {
    let id = filledText(line.uuid);
    if (id === null) [id, next] = freshId(next, "compaction");
    next = putActivity(next, {
      id,
      kind: "compaction",
      title: COMPACTED_TITLE,
      detail: COMPACTED_DETAIL,
      output: compactionOutput(event.data),
      status: "completed",
      startsCollapsed: true,
    });
  }
  return next;
};

const sessionHistory: Handler = (state, { event, env, effects }) => {
  const restored = historyMessages(event.data, env.requestSettings());
  const waiting = state.pending.map((interaction) => findMessage(state, interaction.id)).filter((message): message is ConversationMessage => message !== undefined);
  for (const message of restored) if (message.activity?.kind === "fileChange") effects.push({ kind: "refreshFiles", activityId: message.id });
  return { ...state, messages: [...restored, ...waiting.filter((message) => !restored.some((other) => other.id === message.id))], replies: {} };
};

const scheduleChanged: Handler = (state, { event }) => ({ ...state, scheduled: objectOf(event.data)?.pending === true });

const sessionStopped: Handler = (state, ctx) => ({ ...endTurn(state, ctx, null), scheduled: false, sessionEnded: true });

const interactionRequest: Handler = (state, { event, env, effects }) => {
  const requestId = event.requestId;
  if (requestId === null) return state;
  const request = claudeRequest(requestId, event.requestMethod, event.data, new Set(state.attachedImages));
  if (!request) return state;
  if (request.kind === "allow") {
    effects.push({ kind: "respond", requestId, result: request.result });
    return state;
  }
  const { interaction } = request;
  if (state.pending.some((pending) => pending.id === interaction.id)) return state;
  const next = putMessage(state, { id: interaction.id, role: "interaction", text: interaction.title, interaction });
  return { ...next, pending: [...next.pending, interaction], waitingSince: next.waitingSince ?? env.now };
};

const interactionCancelled: Handler = (state, { event, env }) => {
  const id = `claude:${event.requestId ?? ""}`;
  if (!state.pending.some((interaction) => interaction.id === id)) return state;
  const next = changeMessage(state, id, (message) => ({ ...message, resolution: CANCELLED_BY_CLAUDE }));
  return stopWaiting({ ...next, pending: next.pending.filter((interaction) => interaction.id !== id) }, env.now);
};

const HANDLERS: Record<string, Handler> = {
  "turn/started": turnStarted,
  "turn/completed": turnCompleted,
  error: failed,
  "turn/failed": failed,
  "turn/error": failed,
  "message/delta": messageDelta,
  "stream/message_start": messageStart,
  "assistant/message": assistantMessage,
  "claude/user": userLine,
  "session/started": sessionStarted,
  "session/history": sessionHistory,
  "schedule/changed": scheduleChanged,
  "session/stopped": sessionStopped,
  "interaction/request": interactionRequest,
  "interaction/cancelled": interactionCancelled,
};

export function applyClaudeEvent(state: ClaudeConversation, event: ClaudeEvent, env: EventContext): Step {
  const ctx: Ctx = { event, env, effects: [] };
  let next = state;
  if (event.conversationId && event.conversationId !== state.conversationId) {
    next = { ...next, conversationId: event.conversationId };
    ctx.effects.push({ kind: "conversationId", id: event.conversationId });
  }
  const limits = claudeRateLimits(event.data);
  if (limits) ctx.effects.push({ kind: "rateLimits", limits });
  const handler = HANDLERS[event.kind];
  if (handler) next = handler(next, ctx);
  return { state: next, effects: ctx.effects };
}
