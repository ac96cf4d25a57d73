// The commit composer's side of an agent-written commit message: starting and cancelling it,
// the confirmation that offers a default session, and the notes left in the composer.
import type { AgentKind } from "../workspace/agentWorkspaceTypes";
import { agentName } from "./agentEvents";
import type { GeneratedCommitMessage } from "./messageRequestTexts";
import { inlineFailureText } from "../../ipc/failurePresentation";
import { isCancelled, type CommitMessageRequest } from "./messageRequests";
import { AgentSessionRequiredError } from "./messageTarget";

export const GENERATE_LABEL = "Generate commit message with AI";
export const GENERATE_TITLE = "Generate commit subject and description with a repository agent";
export const CANCEL_LABEL = "Cancel commit message generation";
export const DONT_SHOW_AGAIN_LABEL = "Don’t show this warning again";

export interface GenerationConfirmation {
  repositoryPath: string;
  agents: AgentKind[];
  /** The user had already dismissed the token warning: only the choice is asked. */
  dismissedBefore: boolean;
  ticked: boolean;
}

/** The lead text of the confirmation. */
export function confirmationText(confirmation: GenerationConfirmation): string {
  if (confirmation.dismissedBefore) return "Choose an agent for this repository’s default session.";
  const names = confirmation.agents.map(agentName).join(" or ");
  return `No writable agent tab is attached. Generating a commit message in a default session will use tokens from ${names}.`;
}

export function confirmationButtons(confirmation: GenerationConfirmation): { agent: AgentKind; label: string }[] {
  const single = confirmation.ticked && confirmation.agents.length === 1;
  return confirmation.agents.map((agent) => ({ agent, label: single ? "OK, don’t show again" : `Generate with ${agentName(agent)}` }));
}

export const unstagedWarningText = (count: number): string =>
  `${count} unstaged ${count === 1 ? "file was" : "files were"} excluded from the generated message.`;

/** What the composer's warning area shows for the repository. */
export type ComposerAgentNotice =
  | { kind: "confirmation"; confirmation: GenerationConfirmation }
  | { kind: "status"; text: string }
  | { kind: "warning"; text: string };

export interface CommitGenerationDeps {
  generate(request: CommitMessageRequest): Promise<GeneratedCommitMessage>;
  cancel(repositoryPath: string): void;
  isRunning(repositoryPath: string): boolean;
  statusOf(repositoryPath: string): string | null;
  /** Hands the message to the composer of that repository. */
  setMessage(repositoryPath: string, message: { subject: string; description: string }): void;
  rememberPreference(repositoryPath: string, agent: AgentKind): void;
  tokenWarningDismissed(): boolean;
  storeTokenWarningDismissed(): void;
}

export interface CommitGenerationState {
  confirmation: GenerationConfirmation | null;
  errors: Readonly<Record<string, string>>;
  warnings: Readonly<Record<string, string>>;
}

const without = (map: Readonly<Record<string, string>>, key: string): Record<string, string> => {
  const next = { ...map };
  delete next[key];
  return next;
};

export class CommitGeneration {
  private state: CommitGenerationState = { confirmation: null, errors: {}, warnings: {} };
  private readonly listeners = new Set<() => void>();
  // The counts of the last start, for a start from the confirmation.
  private readonly counts = new Map<string, { staged: number; unstaged: number }>();

  constructor(private readonly deps: CommitGenerationDeps) {}

  getState = (): CommitGenerationState => this.state;
  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(patch: Partial<CommitGenerationState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of [...this.listeners]) listener();
  }

  noticeOf(repositoryPath: string): ComposerAgentNotice | null {
    const { confirmation } = this.state;
    if (confirmation?.repositoryPath === repositoryPath) return { kind: "confirmation", confirmation };
    const status = this.deps.statusOf(repositoryPath);
    if (status !== null) return { kind: "status", text: status };
    const warning = this.state.warnings[repositoryPath];
    return warning === undefined ? null : { kind: "warning", text: warning };
  }

  errorOf(repositoryPath: string): string | null {
    return this.state.errors[repositoryPath] ?? null;
  }

  /** The button: cancels a running generation of the repository, else starts one. */
  press(repositoryPath: string, staged: number, unstaged: number): void {
    if (this.deps.isRunning(repositoryPath)) this.deps.cancel(repositoryPath);
    else void this.start(repositoryPath, staged, unstaged);
  }

  async start(repositoryPath: string, staged: number, unstaged: number, agent?: AgentKind): Promise<void> {
    this.counts.set(repositoryPath, { staged, unstaged });
    const confirmation = this.state.confirmation?.repositoryPath === repositoryPath ? null : this.state.confirmation;
    this.set({ confirmation, errors: without(this.state.errors, repositoryPath), warnings: without(this.state.warnings, repositoryPath) });
    try {
      const message = await this.deps.generate({ repositoryPath, stagedCount: staged, defaultSessionAgent: agent ?? null });
      this.deps.setMessage(message.repositoryPath, { subject: message.subject, description: message.description });
      if (unstaged > 0 && message.repositoryPath === repositoryPath)
        this.set({ warnings: { ...this.state.warnings, [repositoryPath]: unstagedWarningText(unstaged) } });
    } catch (failure) {
      if (isCancelled(failure)) return;
      if (failure instanceof AgentSessionRequiredError) {
        const next = { repositoryPath, agents: failure.agents, dismissedBefore: this.deps.tokenWarningDismissed(), ticked: false };
        this.set({ confirmation: next });
        return;
      }
      const text = inlineFailureText(failure);
      this.set({ errors: { ...this.state.errors, [repositoryPath]: text } });
    }
  }

  setTicked(ticked: boolean): void {
    const { confirmation } = this.state;
    if (confirmation) this.set({ confirmation: { ...confirmation, ticked } });
  }

  dismissConfirmation(): void {
    this.set({ confirmation: null });
  }

  /** An agent button of the confirmation: remembered as the repository's agent and started with it. */
  choose(agent: AgentKind): Promise<void> {
    const { confirmation } = this.state;
    if (!confirmation) return Promise.resolve();
    const { repositoryPath } = confirmation;
    if (confirmation.ticked) this.deps.storeTokenWarningDismissed();
    this.deps.rememberPreference(repositoryPath, agent);
    const counts = this.counts.get(repositoryPath) ?? { staged: 0, unstaged: 0 };
    return this.start(repositoryPath, counts.staged, counts.unstaged, agent);
  }
}
