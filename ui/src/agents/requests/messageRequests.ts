// Commit and pull-request messages written by an agent: one request per repository, sent to a
// conversation until its view takes it, answered when the agent's reply comes back.
import type { AgentKind, AvailableAgents, CombinedAgentTab } from "../workspace/agentWorkspaceTypes";
import {
  requestIdOf,
  windowEventBus,
  type AgentEventBus,
  type CancelAgentRequestDetail,
  type SendToTerminalDetail,
} from "./agentEvents";
import { readCommitConventions, readTokenWarningDismissed, storeCommitConventions } from "./commitMessageStore";
import {
  commitRequestText,
  generationStatusText,
  parseCommitAnswer,
  parsePullRequestAnswer,
  pullRequestRequestText,
  type GeneratedCommitMessage,
  type GeneratedPullRequestMessage,
  type PullRequestMessageInput,
} from "./messageRequestTexts";
import { installedAgents, messageRoute, messageTargetTab } from "./messageTarget";
import {
  AGENT_REQUEST_ACCEPTED_EVENT,
  AGENT_REQUEST_COMPLETED_EVENT,
  CANCEL_AGENT_REQUEST_EVENT,
  SEND_TO_TERMINAL_EVENT,
} from "../../shell/windowEvents";

export const RESEND_MS = 250;
export const REQUEST_TIMEOUT_MS = 300_000;

export const NO_STAGED_FILE_TEXT = "Stage at least one file before generating a commit message.";
export const NO_AGENT_TEXT = "No AI agent is available.";
export const REPOSITORY_CHANGED_TEXT = "The selected repository changed. Reopen the pull request form.";
export const ALREADY_GENERATING_TEXT = "An AI message is already being generated for this repository.";
export const TIMED_OUT_TEXT = "Timed out waiting for the agent's commit message.";
export const CANCELLED_TEXT = "Commit message generation was cancelled.";
const NO_PULL_REQUEST_ANSWER = "The agent did not return a pull request title and description.";
const NO_COMMIT_ANSWER = "The agent did not return a commit message.";

/** The caller's promise of a cancelled request rejects with this; it is not shown. */
export class MessageRequestCancelled extends Error {
  constructor() {
    super(CANCELLED_TEXT);
    this.name = "AbortError";
  }
}

export const isCancelled = (failure: unknown): boolean => failure instanceof Error && failure.name === "AbortError";

export interface CommitMessageRequest {
  repositoryPath: string;
  /** Null when the caller cannot tell; zero is refused. */
  stagedCount: number | null;
  /** The agent the user chose for a default session. */
  defaultSessionAgent?: AgentKind | null;
}

/** What the requests need of the agent column; read afresh each time. */
export interface MessageRequestHost {
  availableAgents(): AvailableAgents | null;
  defaultAgent(repositoryPath: string): AgentKind | null;
  selectedRepositoryPath(): string | null;
  tabs(): readonly CombinedAgentTab[];
  activeTabId(): number | null;
  /** Opens the column on the repository and activates the tab, or adds a tab of the agent when null. */
  showTab(repositoryPath: string, agent: AgentKind, tabId: number | null): void;
}

export interface MessageRequestTimers {
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  setInterval(run: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

export interface MessageRequestDeps {
  bus: AgentEventBus;
  timers: MessageRequestTimers;
  randomId(): string;
  tokenWarningDismissed(): boolean;
  readConventions(repositoryPath: string): string | null;
  storeConventions(repositoryPath: string, conventions: string): void;
}

export function defaultMessageRequestDeps(): MessageRequestDeps {
  return {
    bus: windowEventBus(),
    timers: {
      setTimeout: (run, ms) => globalThis.setTimeout(run, ms),
      clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
      setInterval: (run, ms) => globalThis.setInterval(run, ms),
      clearInterval: (handle) => globalThis.clearInterval(handle as ReturnType<typeof setInterval>),
    },
    randomId: () => globalThis.crypto.randomUUID(),
    tokenWarningDismissed: readTokenWarningDismissed,
    readConventions: readCommitConventions,
    storeConventions: storeCommitConventions,
  };
}

interface PendingRequest {
  id: string;
  repositoryPath: string;
  pullRequest: boolean;
  agent: AgentKind;
  tabId: number | null;
  status: string;
  resend: unknown;
  timeout: unknown;
  complete(text: string): void;
  fail(failure: Error): void;
}

export class MessageRequests {
  private readonly pending = new Map<string, PendingRequest>();
  private readonly listeners = new Set<() => void>();
  private readonly stopListening: (() => void)[];
  private revision = 0;

  constructor(
    private readonly host: MessageRequestHost,
    private readonly deps: MessageRequestDeps = defaultMessageRequestDeps(),
  ) {
    this.stopListening = [
      deps.bus.listen(AGENT_REQUEST_ACCEPTED_EVENT, (detail) => this.accepted(requestIdOf(detail))),
      deps.bus.listen(AGENT_REQUEST_COMPLETED_EVENT, (detail) => this.completed(requestIdOf(detail), detail)),
    ];
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Changes whenever a request starts or ends, for `useSyncExternalStore`. */
  snapshot = (): number => this.revision;

  /** "Generating … with …" while a request of the repository runs, else null. */
  statusOf(repositoryPath: string): string | null {
    return this.byRepository(repositoryPath)?.status ?? null;
  }

  isRunning(repositoryPath: string): boolean {
    return this.byRepository(repositoryPath) !== undefined;
  }

  generateCommitMessage(request: CommitMessageRequest): Promise<GeneratedCommitMessage> {
    const { repositoryPath, stagedCount } = request;
    if (stagedCount === 0) return Promise.reject(new Error(NO_STAGED_FILE_TEXT));
    return this.start(repositoryPath, false, request.defaultSessionAgent ?? null, (resolve, reject) => ({
      text: commitRequestText(stagedCount, this.deps.readConventions(repositoryPath)),
      complete: (answer) => {
        const message = parseCommitAnswer(repositoryPath, answer);
        if (!message) return reject(new Error(NO_COMMIT_ANSWER));
        if (message.conventions !== null) this.deps.storeConventions(repositoryPath, message.conventions);
        resolve(message);
      },
    }));
  }

  generatePullRequestMessage(input: PullRequestMessageInput): Promise<GeneratedPullRequestMessage> {
    const { repositoryPath } = input;
    return this.start(repositoryPath, true, input.defaultSessionAgent, (resolve, reject) => ({
      text: pullRequestRequestText(input),
      complete: (answer) => {
        const message = parsePullRequestAnswer(repositoryPath, answer);
        if (message) resolve(message);
        else reject(new Error(NO_PULL_REQUEST_ANSWER));
      },
    }));
  }

  /** Stops the repository's request, tells its view, and rejects the caller's promise as cancelled. */
  cancel(repositoryPath: string): void {
    const request = this.byRepository(repositoryPath);
    if (!request) return;
    this.finish(request);
    const detail: CancelAgentRequestDetail = { repositoryPath, agent: request.agent, agentTabId: request.tabId, requestId: request.id };
    this.deps.bus.send(CANCEL_AGENT_REQUEST_EVENT, detail);
    request.fail(new MessageRequestCancelled());
  }

  /** The workspace goes away: every request is cancelled and nothing is heard any more. */
  close(): void {
    for (const request of [...this.pending.values()]) this.cancel(request.repositoryPath);
    for (const stop of this.stopListening) stop();
  }

  private start<T>(
    repositoryPath: string,
    pullRequest: boolean,
    requested: AgentKind | null,
    build: (resolve: (value: T) => void, reject: (failure: Error) => void) => { text: string; complete(answer: string): void },
  ): Promise<T> {
    try {
      const available = this.host.availableAgents();
      if (installedAgents(available).length === 0) throw new Error(NO_AGENT_TEXT);
      if (pullRequest && this.host.selectedRepositoryPath() !== repositoryPath) throw new Error(REPOSITORY_CHANGED_TEXT);
      if (this.isRunning(repositoryPath)) throw new Error(ALREADY_GENERATING_TEXT);
      const target = messageTargetTab(this.host.tabs(), this.host.activeTabId(), repositoryPath, requested);
      const route = messageRoute(target, requested, this.host.defaultAgent(repositoryPath), available, this.deps.tokenWarningDismissed());
      const agent = route.kind === "tab" ? route.entry.tab.agent : route.agent;
      if (route.kind === "new" && available?.[agent] !== true) throw new Error(NO_AGENT_TEXT);
      const tabId = route.kind === "tab" ? route.entry.tab.id : null;
      this.host.showTab(repositoryPath, agent, tabId);
      return new Promise<T>((resolve, reject) => {
        const built = build(resolve, reject);
        const request: PendingRequest = {
          id: this.deps.randomId(),
          repositoryPath,
          pullRequest,
          agent,
          tabId,
          status: generationStatusText(pullRequest, agent, route.kind === "tab" ? route.entry.label : null),
          resend: null,
          timeout: null,
          complete: built.complete,
          fail: reject,
        };
        this.dispatch(request, built.text);
      });
    } catch (failure) {
      return Promise.reject(failure instanceof Error ? failure : new Error(String(failure)));
    }
  }

  private dispatch(request: PendingRequest, text: string): void {
    const send = () => {
      // A tab added for the request is looked up until it shows up.
      request.tabId ??= messageTargetTab(this.host.tabs(), this.host.activeTabId(), request.repositoryPath, request.agent)?.tab.id ?? null;
      const detail: SendToTerminalDetail = {
        repositoryPath: request.repositoryPath,
        target: "side",
        text,
        agent: request.agent,
        agentTabId: request.tabId,
        requestId: request.id,
        requestOptions: { effort: "low", modelPreference: "economy" },
      };
      this.deps.bus.send(SEND_TO_TERMINAL_EVENT, detail);
    };
    this.pending.set(request.id, request);
    request.resend = this.deps.timers.setInterval(send, RESEND_MS);
    request.timeout = this.deps.timers.setTimeout(() => {
      this.finish(request);
      request.fail(new Error(TIMED_OUT_TEXT));
    }, REQUEST_TIMEOUT_MS);
    this.changed();
    send();
  }

  private accepted(id: string | null): void {
    const request = id === null ? undefined : this.pending.get(id);
    if (!request || request.resend === null) return;
    this.deps.timers.clearInterval(request.resend);
    request.resend = null;
  }

  private completed(id: string | null, detail: unknown): void {
    const request = id === null ? undefined : this.pending.get(id);
    if (!request) return;
    const text = (detail as { text?: unknown }).text;
    this.finish(request);
    request.complete(typeof text === "string" ? text : "");
  }

  private finish(request: PendingRequest): void {
    if (request.resend !== null) this.deps.timers.clearInterval(request.resend);
    this.deps.timers.clearTimeout(request.timeout);
    request.resend = null;
    this.pending.delete(request.id);
    this.changed();
  }

  private byRepository(repositoryPath: string): PendingRequest | undefined {
    for (const request of this.pending.values()) if (request.repositoryPath === repositoryPath) return request;
    return undefined;
  }

  private changed(): void {
    this.revision += 1;
    for (const listener of [...this.listeners]) listener();
  }
}
