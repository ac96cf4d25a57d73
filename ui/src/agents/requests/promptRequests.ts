// The requests a conversation view publishes while its agent waits for the user (a permission
// or questions), at most one per tab, for the column to mirror as notifications.
import type { AgentKind } from "../workspace/agentWorkspaceTypes";

export interface AgentQuestionOption {
  label: string;
  description?: string;
}

export interface AgentQuestion {
  id: string;
  header?: string;
  question: string;
  options?: AgentQuestionOption[];
  /** Claude: several options may be chosen. */
  multiSelect?: boolean;
  /** Codex: a free answer is allowed. */
  isOther?: boolean;
}

/** A request waiting for the user, as the conversation views hold it. */
export interface AgentInteraction {
  /** "claude:" or "codex:" followed by the agent's request id. */
  id: string;
  provider: AgentKind;
  kind: "approval" | "input";
  requestId: string | number;
  title: string;
  description?: string;
  command?: string;
  details?: { label: string; value: string }[];
  questions?: AgentQuestion[];
  /** Codex permission request: the permission object asked for. */
  permissions?: unknown;
  codexExecPolicyAmendment?: unknown;
  codexNetworkPolicyAmendments?: unknown[];
  claudePermissionSuggestions?: unknown[];
}

/** A question Codex asked inside an assistant message. */
export interface AsyncQuestion {
  title: string;
  options: string[];
}

interface NotificationRequestBase {
  id: string;
  /** True while the request's card is on screen in the active tab. */
  inlineVisible: boolean;
  title: string;
  description: string;
}

export interface InteractionNotificationRequest extends NotificationRequestBase {
  interaction: AgentInteraction;
  /** Sends the answer to the agent; a rejection leaves the request pending. */
  onResolve(result: unknown): Promise<void> | void;
}

export interface AsyncQuestionNotificationRequest extends NotificationRequestBase {
  asyncQuestions: AsyncQuestion[];
  /** Sends the answer text; false when it could not be sent. */
  answer(text: string): Promise<boolean> | boolean;
}

export type PromptNotificationRequest = InteractionNotificationRequest | AsyncQuestionNotificationRequest;

export interface SessionPrompt {
  /** The tab id. */
  sessionId: number;
  request: PromptNotificationRequest;
}

export const isInteraction = (request: PromptNotificationRequest): request is InteractionNotificationRequest => "interaction" in request;

export const isApproval = (request: PromptNotificationRequest): boolean => isInteraction(request) && request.interaction.kind === "approval";

/** The pending request of each tab, published by the conversation views. */
export class SessionPrompts {
  private prompts: SessionPrompt[] = [];
  private readonly listeners = new Set<() => void>();

  getSnapshot = (): readonly SessionPrompt[] => this.prompts;
  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** The tab's request, or null when nothing waits any more. */
  set(sessionId: number, request: PromptNotificationRequest | null): void {
    const current = this.prompts.find((prompt) => prompt.sessionId === sessionId);
    if (current?.request === request || (!current && request === null)) return;
    const others = this.prompts.filter((prompt) => prompt.sessionId !== sessionId);
    this.prompts = request === null ? others : [...others, { sessionId, request }];
    for (const listener of [...this.listeners]) listener();
  }
}
