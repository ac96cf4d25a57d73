// What an agent tab tells the column about itself: its status mark (running, waiting for the
// user, a scheduled turn, a finished turn not yet looked at) and its first waiting request (or,
// for Codex, the newest questions asked in a reply) as a notification, with whether that
// request's card is on screen.
import type { ConversationMessage, Interaction } from "../conversation/conversationTypes";
import type { AsyncQuestionNotificationRequest, InteractionNotificationRequest, PromptNotificationRequest } from "../requests/promptRequests";
import type { AgentTabStatus } from "../workspace/agentWorkspaceTypes";
import { agentInteraction } from "./claudeAnswers";
import type { WorkspacePort } from "../session/sessionPorts";

export interface StatusInputs {
  pendingRequests: number;
  sending: boolean;
  /** The session starts with messages waiting for it. */
  startingWithQueue: boolean;
  scheduled: boolean;
}

export function desiredStatus(inputs: StatusInputs): AgentTabStatus | null {
  if (inputs.pendingRequests > 0) return "attention";
  if (inputs.sending || inputs.startingWithQueue) return "running";
  if (inputs.scheduled) return "scheduled";
  return null;
}

/** Questions asked in a reply, offered when no request waits. */
export interface QuestionsPrompt {
  /** What the card and the notification are known by. */
  id: string;
  title: string;
  message: ConversationMessage;
  /** Sends the answer text; false when it could not be sent. */
  answer(text: string): Promise<boolean>;
}

export class TabReports {
  private reported: AgentTabStatus | null = null;
  private published: { source: Interaction | ConversationMessage; inline: boolean } | null = null;
  private visibleCard: string | null = null;

  constructor(
    private readonly tabId: number,
    private readonly workspace: WorkspacePort,
    private readonly answer: (interaction: Interaction, result: unknown) => Promise<void>,
  ) {}

  /** Reports a changed status; a finished turn keeps its mark until the workspace clears it. */
  status(desired: AgentTabStatus | null): void {
    if (desired === this.reported || (desired === null && this.reported === "completed")) return;
    this.reported = desired;
    this.workspace.setTabStatus(this.tabId, desired);
  }

  /** A turn ended: marked completed unless something else is going on. */
  turnCompleted(desired: AgentTabStatus | null): void {
    if (desired !== null) return this.status(desired);
    this.reported = "completed";
    this.workspace.setTabStatus(this.tabId, "completed");
  }

  /** Returns whether the card shown changed. */
  cardVisible(requestId: string, visible: boolean): boolean {
    const next = visible ? requestId : this.visibleCard === requestId ? null : this.visibleCard;
    if (next === this.visibleCard) return false;
    this.visibleCard = next;
    return true;
  }

  /** Publishes the first waiting request, else the open questions (or their absence), when it or its visibility changed. */
  prompt(first: Interaction | null, tabActive: boolean, questions: QuestionsPrompt | null = null): void {
    const source = first ?? questions?.message ?? null;
    if (!source) {
      if (this.published) this.workspace.publishPrompt(this.tabId, null);
      this.published = null;
      return;
    }
    const id = first?.id ?? questions!.id;
    const inline = tabActive && this.visibleCard === id;
    if (this.published?.source === source && this.published.inline === inline) return;
    const request: PromptNotificationRequest = first ? this.interactionRequest(first, inline) : questionsRequest(questions!, inline);
    this.published = { source, inline };
    this.workspace.publishPrompt(this.tabId, request);
  }

  private interactionRequest(first: Interaction, inline: boolean): InteractionNotificationRequest {
    return {
      id: first.id,
      inlineVisible: inline,
      title: first.title,
      description: first.description,
      interaction: agentInteraction(first),
      onResolve: (result) => this.answer(first, result),
    };
  }

  /** The runtime ends: its request is no longer offered. */
  withdraw(): void {
    this.prompt(null, false);
  }
}

const questionsRequest = (questions: QuestionsPrompt, inline: boolean): AsyncQuestionNotificationRequest => ({
  id: questions.id,
  inlineVisible: inline,
  title: questions.title,
  description: "",
  asyncQuestions: questions.message.asyncQuestions ?? [],
  answer: (text) => questions.answer(text),
});
