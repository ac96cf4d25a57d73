// One Codex app-server event applied to a tab's conversation: a pure step that answers the new
// state and what the runtime must do about it (report the thread, store rate limits, interrupt a
// turn the user already stopped, reload skills, end the turn, restart, announce an answer).
import type { ConversationMessage, PlanStep } from "../conversation/conversationTypes";
import { normaliseRateLimits } from "../claude/rateLimits";
import { changeMessage, findMessage, freshId, putActivity, putMessage, stopWaiting } from "../claude/claudeState";
import { isRateLimitText, shownErrorText } from "../claude/errorText";
import { arrayOf, filledText, numberOf, objectOf, textOf, type JsonObject } from "../claude/json";
import { asyncQuestionsOf } from "./codexAsyncQuestions";
import { isSubAgentActivity, namedTask, namedThreadText, reportedTask, reportedTasks, subAgentReport, subAgentReported, taskDelegated, threadAgent } from "./codexDelegations";
import { agentMessageText, codexAgent, compactionActivity, isDelegatedTask, itemActivity } from "./codexItems";
import { codexRequest } from "./codexRequests";
import { mergedSkills, modelsOf, skillsOf } from "./codexSettings";
import type { CodexConversation, CodexEffect, CodexStep } from "./codexState";
import { anyExhausted, RATE_LIMIT_REACHED, usageWithoutExhaustion } from "./codexRateLimits";
import { threadMessages } from "./codexThreadRebuild";

export interface CodexEvent {
  sessionId: string;
  kind: string;
  threadId: string | null;
  turnId: string | null;
  itemId: string | null;
  text: string | null;
  requestId: string | number | null;
  requestMethod: string | null;
  data: unknown;
}

export interface CodexEventContext {
  now: number;
  /** The image paths stored for a user message of this conversation with this text. */
  storedImages(text: string): readonly string[];
}

export const STOPPED_TEXT = "Codex turn stopped.";
export const FALLBACK_ERROR = "Codex rejected the request.";
/** The app-server ended by itself (the session's last event). */
export const SESSION_ENDED_KINDS = new Set(["session/exited", "session/ended", "app-server/exited"]);
const REQUEST_CLOSED = "Cancelled.";

interface Ctx {
  event: CodexEvent;
  env: CodexEventContext;
  effects: CodexEffect[];
}

type Handler = (state: CodexConversation, ctx: Ctx) => CodexConversation;

const dataOf = (event: CodexEvent): JsonObject => objectOf(event.data) ?? {};

/** Events of the root thread (or naming no thread) change the turn; those of sub-agents do not. */
const isRoot = (state: CodexConversation, event: CodexEvent): boolean => event.threadId === null || state.threadId === null || event.threadId === state.threadId;

function parsed(value: unknown): unknown {
  if (typeof value !== "string") return value;
  try {
    return JSON.parse(value);
  } catch {
    return value;
  }
}

/** The first of `error`, `message`, `detail`, `reason`, `turn.error`, `turn.message` of the data or text (JSON texts read). */
export function codexErrorText(event: Pick<CodexEvent, "text" | "data">): string | null {
  const find = (value: unknown, depth: number): string | null => {
    const readValue = parsed(value);
    if (typeof readValue === "string") return filledText(readValue);
    const fields = objectOf(readValue);
    if (!fields || depth > 3) return null;
    const turn = objectOf(fields.turn);
    for (const candidate of [fields.error, fields.message, fields.detail, fields.reason, turn?.error, turn?.message]) {
      if (candidate === undefined || candidate === null) continue;
      const found = find(candidate, depth + 1);
      if (found !== null) return found;
    }
    return null;
  };
  return find(event.data, 0) ?? find(event.text, 0);
}

const withError = (state: CodexConversation, text: string): CodexConversation => ({ ...state, error: shownErrorText(text), rateLimited: isRateLimitText(text) });

function closeRequests(state: CodexConversation, now: number): CodexConversation {
  let next = state;
  for (const interaction of state.pending) next = changeMessage(next, interaction.id, (message) => ({ ...message, resolution: message.resolution ?? REQUEST_CLOSED }));
  return stopWaiting({ ...next, pending: [] }, now);
}

/** The turn is over: nothing runs or waits, another view's request gets its answer. */
function endTurn(state: CodexConversation, { env, effects }: Ctx): CodexConversation {
  if (state.agentRequest) effects.push({ kind: "requestCompleted", requestId: state.agentRequest.requestId, text: state.agentRequest.text });
  if (state.sending || state.activeTurnId !== null) effects.push({ kind: "turnEnded" });
  if (state.restartAfterTurn) effects.push({ kind: "restart" });
  const closed = closeRequests(state, env.now);
  const messages = closed.messages.map((message) => (message.animate ? { ...message, animate: false } : message));
  return {
    ...closed,
    messages,
    sending: false,
    activeTurnId: null,
    turnStartedAt: null,
    waitingSince: null,
    pausedMs: 0,
    stopRequested: false,
    restartAfterTurn: false,
    streams: {},
    agentRequest: null,
    trackingChanges: false,
  };
}

const threadStarted: Handler = (state, ctx) => {
  const { event, effects } = ctx;
  const data = dataOf(event);
  const thread = objectOf(data.thread);
  const threadId = filledText(thread?.id) ?? event.threadId;
  const rootThread = state.threadId === null || threadId === state.threadId;
  if (!rootThread) return state;
  let next: CodexConversation = { ...state, sessionModel: filledText(data.model) ?? state.sessionModel, sessionEffort: filledText(data.reasoningEffort) ?? state.sessionEffort };
  if (threadId !== null && threadId !== state.threadId) {
    next = { ...next, threadId };
    effects.push({ kind: "conversationId", id: threadId });
  }
  if (event.kind === "thread/resumed" && thread) next = rebuilt(next, thread, ctx);
  return next;
};

/** A resumed thread replaces the conversation with its turns; waiting requests stay; the plan is cleared. */
function rebuilt(state: CodexConversation, thread: JsonObject, { env }: Ctx): CodexConversation {
  const turns = Array.isArray(thread.turns) ? thread.turns : arrayOf(objectOf(thread.initialTurnsPage)?.data);
  // A resume that brings no turns (a restart of this tab's own session may) keeps what is shown.
  if (turns.length === 0) return { ...state, plan: null, streams: {} };
  const restored = threadMessages(turns, env.storedImages, state.delegations);
  const waiting = state.pending.map((interaction) => findMessage(state, interaction.id)).filter((message): message is ConversationMessage => message !== undefined);
  return { ...state, messages: [...restored.messages, ...waiting], delegations: restored.delegations, plan: null, streams: {} };
}

const modelList: Handler = (state, { event }) => ({ ...state, models: modelsOf(event.data) });
const skillsList: Handler = (state, { event }) => ({ ...state, skills: mergedSkills(skillsOf(event.data), state.localSkills), skillsLoaded: true });
const skillsChanged: Handler = (state, { effects }) => {
  effects.push({ kind: "refreshSkills" });
  return state;
};

const rateLimitsReport: Handler = (state, { event, env, effects }) => {
  const limits = normaliseRateLimits(event.data);
  if (!limits) return state;
  effects.push({ kind: "rateLimits", limits });
  if (anyExhausted(limits, env.now)) return state.error === null ? { ...state, error: RATE_LIMIT_REACHED, rateLimited: true } : state;
  if (state.rateLimited && usageWithoutExhaustion(limits, env.now)) return { ...state, error: null, rateLimited: false };
  return state;
};

function streamKey(event: CodexEvent): string {
  return event.itemId ?? event.turnId ?? "turn";
}

const agentMessageDelta: Handler = (state, { event }) => {
  const text = event.text ?? "";
  if (text === "") return state;
  const key = streamKey(event);
  let next = state;
  let id = next.streams[key];
  const existing = id === undefined ? undefined : findMessage(next, id);
  if (!existing) {
    id = unusedId(next, event.itemId ?? key, event.turnId);
    if (id.startsWith("reply-")) next = { ...next, nextId: next.nextId + 1 };
    const postStop = event.turnId !== null && event.turnId === next.stoppedTurnId;
    const root = isRoot(next, event);
    next = putMessage(next, {
      id,
      role: "assistant",
      text: "",
      animate: true,
      streamId: key,
      turnId: event.turnId ?? undefined,
      postStop: postStop || undefined,
      agent: root ? undefined : threadAgent(next.delegations, event.threadId),
      observedAgentId: root ? undefined : (event.threadId ?? undefined),
    });
    next = { ...next, streams: { ...next.streams, [key]: id } };
  }
  next = changeMessage(next, id, (message) => ({ ...message, text: message.text + text }));
  if (next.agentRequest && isRoot(next, event)) next = { ...next, agentRequest: { ...next.agentRequest, text: next.agentRequest.text + text } };
  return next;
};

/**
 * The item's id for its message, unless a message of another turn has it already (an app-server
 * may number items per turn): then the item's id with the turn's, or a fresh one.
 */
function unusedId(state: CodexConversation, itemId: string, turnId: string | null): string {
  const taken = findMessage(state, itemId);
  if (!taken) return itemId;
  const withTurn = turnId === null ? null : `${itemId}-${turnId}`;
  return withTurn !== null && !findMessage(state, withTurn) ? withTurn : freshId(state, "reply")[0];
}

function reportPath(state: CodexConversation, paths: readonly string[]): CodexConversation {
  const added = paths.filter((path) => !state.reportedPaths.includes(path));
  return added.length === 0 ? state : { ...state, reportedPaths: [...state.reportedPaths, ...added] };
}

/** A completed agent message: its text, its questions, its author (else the label of its thread). */
function agentMessageCompleted(state: CodexConversation, item: JsonObject, id: string, event: CodexEvent): CodexConversation {
  const text = agentMessageText(item);
  const streamed = state.streams[id];
  const sameTurn = findMessage(state, id);
  const existing = streamed !== undefined ? findMessage(state, streamed) : sameTurn && (sameTurn.turnId ?? null) === event.turnId ? sameTurn : undefined;
  if (text === null) return state;
  const agent = codexAgent(item) ?? existing?.agent ?? (isRoot(state, event) ? undefined : threadAgent(state.delegations, event.threadId));
  const asyncQuestions = asyncQuestionsOf(item);
  if (existing) return putMessage(state, { ...existing, text: text.length >= existing.text.length ? text : existing.text, agent, asyncQuestions: asyncQuestions ?? existing.asyncQuestions });
  const postStop = event.turnId !== null && event.turnId === state.stoppedTurnId ? true : undefined;
  const messageId = unusedId(state, id, event.turnId);
  const observedAgentId = isRoot(state, event) ? undefined : (event.threadId ?? undefined);
  const next = putMessage(state, { id: messageId, role: "assistant", text, agent, observedAgentId, turnId: event.turnId ?? undefined, postStop, asyncQuestions });
  return { ...next, nextId: messageId.startsWith("reply-") ? next.nextId + 1 : next.nextId, streams: { ...next.streams, [id]: messageId } };
}

/** A sub-agent told its name, status or instruction: the tasks that reached its threads show it, and the delegation is kept. */
function subAgentActivity(state: CodexConversation, item: JsonObject, effects: CodexEffect[]): CodexConversation {
  const report = subAgentReport(item);
  let next: CodexConversation = { ...state, delegations: subAgentReported(state.delegations, report), messages: namedThreadText(state.messages, report) };
  for (const taskId of reportedTasks(next.delegations, report)) next = changeMessage(next, taskId, (message) => (message.activity ? { ...message, activity: reportedTask(message.activity, report) } : message));
  const delegation = report.threadIds.map((thread) => next.delegations[thread]).find((known) => known?.label);
  if (delegation?.label) effects.push({ kind: "delegation", label: delegation.label, instruction: delegation.instruction ?? "" });
  return next;
}

const itemChanged: Handler = (state, { event, effects }) => {
  const item = objectOf(dataOf(event).item);
  if (!item) return state;
  const completed = event.kind === "item/completed";
  const id = filledText(item.id) ?? event.itemId;
  if (id === null) return state;
  if (item.type === "agentMessage") return completed ? agentMessageCompleted(state, item, id, event) : state;
  if (isSubAgentActivity(item)) return subAgentActivity(state, item, effects);
  if (item.type === "contextCompaction") return putActivity(state, compactionActivity(id, !completed, filledText(item.summary)));
  const found = itemActivity(item, id, completed);
  if (!found) return state;
  // What another thread does carries the name of the sub-agent working there.
  const activity = isRoot(state, event) || found.agent ? found : { ...found, agent: threadAgent(state.delegations, event.threadId) };
  if (activity.kind === "fileChange") {
    const next = reportPath(state, (activity.files ?? []).map((file) => file.path));
    // While the turn's changes are tracked, its card shows what the file changes did.
    return next.trackingChanges ? next : putActivity(next, activity);
  }
  if (isDelegatedTask(item)) {
    const next = { ...state, delegations: taskDelegated(state.delegations, activity) };
    const task = namedTask(activity, next.delegations);
    return findMessage(next, id) ? putActivity(next, task) : putMessage(next, { id, role: "activity", text: "", activity: task, turnId: event.turnId ?? undefined });
  }
  const next = putActivity(state, activity);
  // The thread's card is renamed with its text once the sub-agent tells its name.
  return isRoot(state, event) ? next : changeMessage(next, id, (message) => ({ ...message, observedAgentId: event.threadId ?? undefined }));
};

const commandOutput: Handler = (state, { event }) => {
  const id = event.itemId;
  const text = event.text ?? textOf(dataOf(event).delta) ?? "";
  if (id === null || text === "") return state;
  const current = findMessage(state, id)?.activity;
  return putActivity(state, { id, kind: "command", output: (current?.output ?? "") + text, status: current?.status ?? "inProgress" });
};

const turnStarted: Handler = (state, { event, env, effects }) => {
  if (!isRoot(state, event)) return state;
  const turnId = event.turnId;
  if (state.stopRequested && turnId !== null) {
    effects.push({ kind: "interrupt", turnId });
    return { ...state, activeTurnId: turnId, stoppedTurnId: turnId };
  }
  effects.push({ kind: "turnStarted" });
  return { ...state, activeTurnId: turnId, sending: true, turnStartedAt: env.now, waitingSince: null, pausedMs: 0, streams: {} };
};

const tokenUsage: Handler = (state, { event }) => {
  const usage = objectOf(dataOf(event).tokenUsage) ?? dataOf(event);
  const total = objectOf(usage.total) ?? objectOf(usage.last);
  const last = objectOf(usage.last);
  return {
    ...state,
    tokenTotal: numberOf(total?.totalTokens) ?? state.tokenTotal,
    contextUsed: last ? { inputTokens: numberOf(last.inputTokens), totalTokens: numberOf(last.totalTokens) } : state.contextUsed,
    contextWindow: numberOf(usage.modelContextWindow) ?? state.contextWindow,
  };
};

const PLAN_STATUSES = new Set(["pending", "inProgress", "completed"]);

const planUpdated: Handler = (state, { event }) => {
  const steps: PlanStep[] = arrayOf(dataOf(event).plan).flatMap((value) => {
    const entry = objectOf(value);
    const step = textOf(entry?.step);
    const status = textOf(entry?.status);
    return step === null ? [] : [{ step, status: (status !== null && PLAN_STATUSES.has(status) ? status : "pending") as PlanStep["status"] }];
  });
  const id = state.plan?.id ?? `plan-${event.turnId ?? state.nextId}`;
  const next = putMessage(state, { id, role: "plan", text: "", plan: steps, turnId: event.turnId ?? undefined });
  return { ...next, plan: steps.every((step) => step.status === "completed") ? null : { id, steps } };
};

function statusLine(state: CodexConversation, text: string): CodexConversation {
  const [id, next] = freshId(state, "status");
  return putMessage(next, { id, role: "status", text });
}

const turnCompleted: Handler = (state, ctx) => {
  const { event } = ctx;
  if (!isRoot(state, event)) return state;
  const turn = objectOf(dataOf(event).turn);
  const failedTurn = turn?.status === "failed" || (turn?.error !== undefined && turn.error !== null);
  let next = state;
  if (failedTurn) next = withError(next, codexErrorText(event) ?? FALLBACK_ERROR);
  else if (next.rateLimited) next = { ...next, error: null, rateLimited: false };
  if (state.stopRequested || (event.turnId !== null && event.turnId === state.stoppedTurnId)) next = statusLine(next, STOPPED_TEXT);
  return endTurn(next, ctx);
};

const failed: Handler = (state, ctx) => {
  const next = withError(state, codexErrorText(ctx.event) ?? FALLBACK_ERROR);
  return ctx.event.kind === "rpc/error" || ctx.event.kind === "error" ? next : endTurn(next, ctx);
};

const sessionEnded: Handler = (state, ctx) => ({ ...endTurn(state, ctx), sessionEnded: true });

const serverRequest: Handler = (state, { event, env }) => {
  if (event.requestId === null) return state;
  const interaction = codexRequest(event.requestId, event.requestMethod ?? event.kind, event.data);
  if (!interaction || state.pending.some((pending) => pending.id === interaction.id)) return state;
  const next = putMessage(state, { id: interaction.id, role: "interaction", text: interaction.title, interaction, turnId: event.turnId ?? undefined });
  return { ...next, pending: [...next.pending, interaction], waitingSince: next.waitingSince ?? env.now };
};

const HANDLERS: Record<string, Handler> = {
  "model/list": modelList,
  "skills/list": skillsList,
  "skills/changed": skillsChanged,
  "thread/started": threadStarted,
  "thread/resumed": threadStarted,
  "account/rateLimits/read": rateLimitsReport,
  "account/rateLimits/updated": rateLimitsReport,
  "item/agentMessage/delta": agentMessageDelta,
  "item/started": itemChanged,
  "item/completed": itemChanged,
  "item/commandExecution/outputDelta": commandOutput,
  "turn/started": turnStarted,
  "thread/tokenUsage/updated": tokenUsage,
  "turn/plan/updated": planUpdated,
  "turn/completed": turnCompleted,
  "rpc/error": failed,
  error: failed,
  "turn/failed": failed,
  "turn/error": failed,
  "item/tool/requestUserInput": serverRequest,
  "item/commandExecution/requestApproval": serverRequest,
  "item/fileChange/requestApproval": serverRequest,
  "item/permissions/requestApproval": serverRequest,
};

export function applyCodexEvent(state: CodexConversation, event: CodexEvent, env: CodexEventContext): CodexStep {
  const ctx: Ctx = { event, env, effects: [] };
  const handler = SESSION_ENDED_KINDS.has(event.kind) ? sessionEnded : HANDLERS[event.kind];
  const next = handler ? handler(state, ctx) : state;
  return { state: next, effects: ctx.effects };
}
