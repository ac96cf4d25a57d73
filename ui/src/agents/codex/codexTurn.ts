// The steps the user takes in a Codex tab, as pure changes of its conversation: a message sent
// or steered, a request answered, a stop asked for, a status line shown.
import type { CodexSkillSelection } from "../../ipc/generated/commandArguments";
import type { ImageAttachment, Interaction } from "../conversation/conversationTypes";
import { changeMessage, freshId, putMessage, stopWaiting } from "../claude/claudeState";
import { codexResolution, codexResolvedAnswers } from "./codexAnswers";
import type { CodexConversation } from "./codexState";

export const STOPPING_TEXT = "Stopping Codex turn…";

export interface SentMessage {
  text: string;
  skill: CodexSkillSelection | null;
  /** The attached images with their previews; Codex gets only their paths. */
  images?: readonly ImageAttachment[];
  /** The model id, or null for the active default. */
  model: string | null;
  effort: string | null;
  now: number;
  requestId?: string;
}

/** The user's text as shown: "/" and the skill's name on a line of its own before the text. */
export const shownUserText = (text: string, skill: CodexSkillSelection | null): string => (skill ? `/${skill.name}\n${text}` : text);

/** The attached images' previews, shown with the user's message. */
const shownImages = (sent: Pick<SentMessage, "images">) => (sent.images && sent.images.length > 0 ? { imageAttachments: [...sent.images] } : {});

/** The user's message is shown and the turn begins (its start event comes later). */
export function messageSent(state: CodexConversation, sent: SentMessage): CodexConversation {
  const [id, next] = freshId(state, "user");
  return {
    ...putMessage(next, { id, role: "user", text: shownUserText(sent.text, sent.skill), requestModel: sent.model, requestEffort: sent.effort, ...shownImages(sent) }),
    sending: true,
    turnStartedAt: sent.now,
    waitingSince: null,
    pausedMs: 0,
    error: null,
    rateLimited: false,
    reportedPaths: [],
    tokenTotal: null,
    contextUsed: null,
    stoppedTurnId: null,
    sessionEnded: false,
    agentRequest: sent.requestId ? { requestId: sent.requestId, text: "" } : state.agentRequest,
  };
}

/** A message steered into the running turn: shown, the turn goes on. */
export function messageSteered(state: CodexConversation, sent: Omit<SentMessage, "now" | "requestId">): [string, CodexConversation] {
  const [id, next] = freshId(state, "user");
  return [id, putMessage(next, { id, role: "user", text: shownUserText(sent.text, sent.skill), requestModel: sent.model, requestEffort: sent.effort, ...shownImages(sent) })];
}

export const messageWithdrawn = (state: CodexConversation, id: string): CodexConversation => ({ ...state, messages: state.messages.filter((message) => message.id !== id) });

/** A send that failed: the turn is over and the error shows. */
export function sendFailed(state: CodexConversation, error: string, rateLimited: boolean): CodexConversation {
  return { ...state, sending: false, turnStartedAt: null, activeTurnId: null, agentRequest: null, error, rateLimited };
}

/** The user's answer went through: the card shows what was chosen. */
export function interactionAnswered(state: CodexConversation, interaction: Interaction, result: unknown, now: number): CodexConversation {
  const resolution = codexResolution(interaction, result);
  const answers = codexResolvedAnswers(interaction, result);
  const next = changeMessage(state, interaction.id, (message) => ({ ...message, resolution, resolvedAnswers: answers }));
  return stopWaiting({ ...next, pending: next.pending.filter((pending) => pending.id !== interaction.id) }, now);
}

/** "Only once" took the saved rule back: the card reads as a single approval. */
export const ruleTakenBack = (state: CodexConversation, interactionId: string, restartAfterTurn: boolean): CodexConversation => ({
  ...changeMessage(state, interactionId, (message) => ({ ...message, resolution: "Approved once." })),
  restartAfterTurn,
});

export function statusShown(state: CodexConversation, text: string): CodexConversation {
  const [id, next] = freshId(state, "status");
  return putMessage(next, { id, role: "status", text });
}

/** The user asked to stop: a turn not yet started is interrupted as soon as it starts. */
export const stopAsked = (state: CodexConversation): CodexConversation => ({ ...statusShown(state, STOPPING_TEXT), stopRequested: true, stoppedTurnId: state.activeTurnId });
