// What a Claude tab tells the column about itself: its status mark (running, waiting for the
// user, a scheduled turn, a finished turn not yet looked at) and its first waiting request as a
// notification, with whether that request's card is on screen.
import type { Interaction } from "../conversation/conversationTypes";
import type { InteractionNotificationRequest } from "../requests/promptRequests";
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

export class TabReports {
  private reported: AgentTabStatus | null = null;
  private published: { interaction: Interaction; inline: boolean } | null = null;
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

  /** Publishes the first waiting request (or its absence) when it or its visibility changed. */
  prompt(first: Interaction | null, tabActive: boolean): void {
    if (!first) {
      if (this.published) this.workspace.publishPrompt(this.tabId, null);
      this.published = null;
      return;
    }
    const inline = tabActive && this.visibleCard === first.id;
    if (this.published?.interaction === first && this.published.inline === inline) return;
    const request: InteractionNotificationRequest = {
      id: first.id,
      inlineVisible: inline,
      title: first.title,
      description: first.description,
      interaction: agentInteraction(first),
      onResolve: (result) => this.answer(first, result),
    };
    this.published = { interaction: first, inline };
    this.workspace.publishPrompt(this.tabId, request);
  }

  /** The runtime ends: its request is no longer offered. */
  withdraw(): void {
    this.prompt(null, false);
  }
}
