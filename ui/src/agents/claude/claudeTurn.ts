// The steps the user takes in a Claude tab, as pure changes of its conversation: a message sent,
// a request answered, a turn stopped, a status line shown.
import { splitAttachmentMarkers } from "../conversation/attachments";
import type { Interaction } from "../conversation/conversationTypes";
import { claudeResolution, resolvedAnswers } from "./claudeAnswers";
import { changeMessage, freshId, putActivity, putMessage, stopWaiting, type ClaudeConversation } from "./claudeState";
import { commandActivity } from "./claudeTools";

export const STOPPING_TEXT = "Stopping Claude turn…";
export const STOPPED_TEXT = "Claude turn stopped.";
export const REQUEST_CLOSED_TEXT = "Cancelled.";

export interface SentMessage {
  text: string;
  /** The model id, or null for the agent's active default. */
  model: string | null;
  effort: string | null;
  now: number;
  /** Another view's request that this turn answers. */
  requestId?: string;
}

/** The user's message is shown and the turn begins. */
export function messageSent(state: ClaudeConversation, sent: SentMessage): ClaudeConversation {
  const [id, next] = freshId(state, "user");
  const images = splitAttachmentMarkers(sent.text).images.filter((path) => !next.attachedImages.includes(path));
  return {
    ...putMessage(next, { id, role: "user", text: sent.text, requestModel: sent.model, requestEffort: sent.effort }),
    sending: true,
    turnStartedAt: sent.now,
    waitingSince: null,
    pausedMs: 0,
    replies: {},
    reportedPaths: [],
    error: null,
    rateLimited: false,
    attachedImages: [...next.attachedImages, ...images],
    agentRequest: sent.requestId ? { requestId: sent.requestId, text: "" } : state.agentRequest,
  };
}

/** A send that failed: the turn is over and the error shows. */
export function sendFailed(state: ClaudeConversation, error: string, rateLimited: boolean): ClaudeConversation {
  return { ...state, sending: false, turnStartedAt: null, agentRequest: null, error, rateLimited };
}

/** The command activity a command request stands for: its waiting tool use, found by id or by command. */
function commandToolOf(state: ClaudeConversation, interaction: Interaction) {
  const byId = interaction.toolUseId ? state.tools[interaction.toolUseId] : undefined;
  if (byId?.use.name === "Bash") return byId;
  return Object.values(state.tools).find((tool) => tool.use.name === "Bash" && tool.use.input.command === interaction.command);
}

/**
 * Claude Code may act on the answer before the respond command returns: the command's result
 * then came first and its card, below the request's, already tells how it ended.
 */
function commandEndedAfter(state: ClaudeConversation, interaction: Interaction): boolean {
  const at = state.messages.findIndex((message) => message.id === interaction.id);
  if (at < 0) return false;
  const command = interaction.command ?? "";
  return state.messages.slice(at + 1).some((message) => message.activity?.kind === "command" && message.activity.command === command);
}

function commandAnswered(state: ClaudeConversation, interaction: Interaction, approved: boolean): ClaudeConversation {
  if (interaction.toolName !== "Bash" && interaction.command === undefined) return state;
  const status = approved ? "inProgress" : "declined";
  const reason = approved ? undefined : interaction.description;
  const tool = commandToolOf(state, interaction);
  if (tool) {
    const activity = commandActivity(tool.use, status, tool.agent);
    return putActivity(state, reason === undefined ? activity : { ...activity, reason });
  }
  if (commandEndedAfter(state, interaction)) return state;
  return putActivity(state, { id: `request-${interaction.requestId}`, kind: "command", command: interaction.command ?? "", reason, status });
}

/** The user's answer went through: the card shows what was chosen and the turn works again. */
export function interactionAnswered(state: ClaudeConversation, interaction: Interaction, result: unknown, now: number): ClaudeConversation {
  const resolution = claudeResolution(interaction, result);
  const answers = resolvedAnswers(interaction, result);
  let next = changeMessage(state, interaction.id, (message) => ({ ...message, resolution, resolvedAnswers: answers }));
  if (interaction.kind === "approval") next = commandAnswered(next, interaction, resolution !== "Rejected.");
  next = { ...next, pending: next.pending.filter((pending) => pending.id !== interaction.id) };
  return stopWaiting(next, now);
}

/** A status line in the conversation, and its id to change it later. */
export function statusShown(state: ClaudeConversation, text: string): [string, ClaudeConversation] {
  const [id, next] = freshId(state, "status");
  return [id, putMessage(next, { id, role: "status", text })];
}

export const statusChanged = (state: ClaudeConversation, id: string, text: string): ClaudeConversation =>
  changeMessage(state, id, (message) => ({ ...message, text }));

/** The agent process was ended in the middle of a turn: nothing runs or waits any more. */
export function turnInterrupted(state: ClaudeConversation): ClaudeConversation {
  let next = state;
  for (const interaction of state.pending) next = changeMessage(next, interaction.id, (message) => ({ ...message, resolution: message.resolution ?? REQUEST_CLOSED_TEXT }));
  return { ...next, pending: [], sending: false, turnStartedAt: null, waitingSince: null, pausedMs: 0, replies: {}, agentRequest: null, tools: {} };
}

/** A message steered into the running turn: shown, the turn goes on. */
export function messageSteered(state: ClaudeConversation, sent: Omit<SentMessage, "now" | "requestId">): [string, ClaudeConversation] {
  const [id, next] = freshId(state, "user");
  return [id, putMessage(next, { id, role: "user", text: sent.text, requestModel: sent.model, requestEffort: sent.effort })];
}

/** A steered message that did not go through leaves the conversation again. */
export const messageWithdrawn = (state: ClaudeConversation, id: string): ClaudeConversation => ({
  ...state,
  messages: state.messages.filter((message) => message.id !== id),
});
