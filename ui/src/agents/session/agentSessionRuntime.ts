// The life every agent tab's runtime shares, whichever the agent: the session's events are heard
// before it starts (or resumes, once the conversation is known to exist); a writer conflict
// follows the conversation read-only and retries; streamed text is applied once a frame; the
// column's agent requests are taken once; sent settings are stored under the conversation once
// its id is known; the turn's changes are tracked; the queue drains when the state allows; and
// the tab's status and first request are reported to the workspace. Each agent's runtime adds
// how it starts, what its events do, how it sends and stops.
import type { AgentMessage } from "../../ipc/generated/commandResults";
import { errorMessage } from "../../ipc/errors";
import { inlineFailureText } from "../../ipc/failurePresentation";
import type { Interaction } from "../conversation/conversationTypes";
import type { TurnChangeTracker } from "../conversation/turnChangeTracker";
import { ActivityWriter } from "../claude/activityWriter";
import { cancelledForTab, sentToTab, type TakenRequest } from "../claude/agentRequestEvents";
import type { RequestSetting } from "../claude/claudeHistory";
import { withoutMessage, withoutRequest, type QueuedMessage } from "../claude/claudeQueue";
import { putMessage } from "../claude/claudeState";
import { isRateLimitText, shownErrorText } from "../claude/errorText";
import { FrameBatcher } from "../claude/frameBatcher";
import { rateLimitErrorOver, type RateLimits } from "../claude/rateLimits";
import { readOnlyModeOf, WRITER_RETRY_MS, type ReadOnlyMode } from "../claude/readOnlyMode";
import { desiredStatus, TabReports } from "../claude/tabReports";
import { TranscriptRefresh } from "../claude/transcriptRefresh";
import { turnTracker } from "../claude/turnTracking";
import type { AgentKind } from "../workspace/agentWorkspaceTypes";
import type { AgentTabInfo } from "./agentTabInfo";
import type { SessionCommands, SessionPorts } from "./sessionPorts";
import type { SessionConversation, SessionEffect } from "./sessionState";
import {
  AGENT_REQUEST_ACCEPTED_EVENT,
  AGENT_REQUEST_COMPLETED_EVENT,
  CANCEL_AGENT_REQUEST_EVENT,
  SEND_TO_TERMINAL_EVENT,
} from "../../shell/windowEvents";

const RATE_LIMIT_CHECK_MS = 30_000;

export interface SessionSnapshot<Conversation extends SessionConversation, Queued extends QueuedMessage> {
  conversation: Conversation;
  starting: boolean;
  steering: boolean;
  queue: Queued[];
  /** A queued message taken out of the queue to be edited. */
  editing: Queued | null;
  /** Counts the messages after which the conversation follows its bottom again. */
  scrollRequests: number;
  /** Requests whose answer is on its way. */
  responding: readonly string[];
  answerErrors: Readonly<Record<string, string>>;
  rateLimits: RateLimits | null;
  readOnly: ReadOnlyMode | null;
}

/** What every runtime's snapshot starts with. */
export function initialSessionSnapshot<Conversation extends SessionConversation>(conversation: Conversation, rateLimits: RateLimits | null): SessionSnapshot<Conversation, never> {
  return { conversation, starting: false, steering: false, queue: [], editing: null, scrollRequests: 0, responding: [], answerErrors: {}, rateLimits, readOnly: null };
}

/** What the column's agent requests hand to `submit`. */
export type RequestExtras = Pick<QueuedMessage, "requestId" | "requestOptions">;

export interface EventStep<Conversation, Effect> {
  state: Conversation;
  effects: Effect[];
}

export interface SessionIdentity<Event> {
  agent: AgentKind;
  /** The backend's session of the tab. */
  sessionId: string;
  /** Where the backend sends the session's events. */
  eventName: string;
  /** Joins a frame's streamed text into as few events as it can. */
  joinDeltas(events: readonly Event[]): Event[];
  /** The agent's stop, existence and transcript commands under their shared names. */
  commands: SessionCommands;
}

interface UnsavedSend {
  setting: RequestSetting;
  images: readonly string[];
}

type ConversationOf<Snapshot> = Snapshot extends SessionSnapshot<infer Conversation, QueuedMessage> ? Conversation : never;

export abstract class AgentSessionRuntime<
  Snapshot extends SessionSnapshot<SessionConversation, QueuedMessage>,
  Event extends { kind: string },
  Effect extends { kind: string },
  Ports extends SessionPorts<object>,
> {
  protected snapshot: Snapshot;
  private readonly listeners = new Set<() => void>();
  private readonly stops: (() => void)[] = [];
  private readonly batcher: FrameBatcher<Event>;
  private readonly takenRequests = new Set<string>();
  private readonly activity: ActivityWriter;
  protected readonly reports: TabReports;
  protected readonly transcript: TranscriptRefresh;
  protected started = false;
  /** The last start failed: nothing starts again by itself until the user sends or retries. */
  protected startFailed = false;
  private existenceChecked = false;
  protected disposed = false;
  /** The user sent a turn here, or the tab resumed a conversation: its id may be reported. */
  protected reportable: boolean;
  private reportedId: string | null = null;
  private unsaved: UnsavedSend[] = [];
  private retriedConflict: string | null = null;
  /** While above zero, what follows a change (reports, restarts, the queue) waits. */
  private holding = 0;
  private tracker: TurnChangeTracker | null = null;
  /** The composer's text, kept while the tab is hidden. */
  draft = "";

  protected readonly agent: AgentKind;
  protected readonly sessionId: string;
  private readonly eventName: string;
  private readonly sessionCommands: SessionCommands;

  protected constructor(
    protected info: AgentTabInfo,
    protected readonly ports: Ports,
    session: SessionIdentity<Event>,
    snapshot: Snapshot,
  ) {
    const { agent, joinDeltas } = session;
    this.agent = agent;
    this.sessionId = session.sessionId;
    this.eventName = session.eventName;
    this.sessionCommands = session.commands;
    this.reportable = info.conversationId !== null;
    this.batcher = new FrameBatcher(ports.frames, (events) => this.applyEvents(joinDeltas(events)));
    this.activity = new ActivityWriter(ports.writeActivity, agent);
    this.reports = new TabReports(info.tabId, ports.workspace, (interaction, result) => this.answer(interaction, result));
    this.transcript = new TranscriptRefresh(session.commands.readMessages, ports.clock, () => this.conversationId(), (messages) => this.mergeTranscript(messages), agent);
    this.snapshot = snapshot;
  }

  // ---- what each agent says ----

  /** The conversation's id as the agent knows it. */
  protected abstract conversationId(): string | null;
  /** The session's own conversation id is dropped: the next start begins a new conversation. */
  protected abstract forgetConversationId(): void;
  /** The stored conversation laid over the shown one. */
  protected abstract mergeTranscript(messages: AgentMessage[]): void;
  /** Streamed text, applied once a frame. */
  protected abstract isDelta(event: Event): boolean;
  protected abstract applyEvent(conversation: ConversationOf<Snapshot>, event: Event, now: number): EventStep<ConversationOf<Snapshot>, Effect>;
  /** The agent's own effects; the others go to `runShared`. */
  protected abstract run(effect: Effect): void;
  protected abstract startSession(conversationId: string | null, executablePath: string): Promise<unknown>;
  /** The error of a tab whose agent is disabled or not found. */
  protected abstract readonly disabledText: string;
  abstract submit(text: string, extras?: RequestExtras): string;
  abstract stop(): Promise<void>;
  abstract answer(interaction: Interaction, result: unknown): Promise<void>;
  /** What the settled state allows: the next queued message, or a restart it waits for. */
  protected abstract act(): void;

  // ---- hooks, nothing by default ----

  /** The first activation, after the shared subscriptions and before the start. */
  protected onStart(): void {}
  protected executableChanged(): void {}
  protected activeChanged(): void {}
  /** The window shows again after it was hidden. */
  protected windowShown(): void {
    if (this.snapshot.readOnly?.kind === "writer") void this.launch();
  }
  protected launchBegins(): void {}
  protected launchSucceeded(): void {}
  /** The start failed; `conversationId` is the one it tried to resume. */
  protected launchFailed?(conversationId: string | null): void;
  /** Before the state is reported and acted on. */
  protected beforeSettle(): void {}
  /** The snapshot as set, with what the agent derives from it. */
  protected adjusted(next: Snapshot): Snapshot {
    return next;
  }
  protected scheduled(): boolean {
    return false;
  }

  getSnapshot = (): Snapshot => this.snapshot;
  /** The runtime's clock, which the working time is measured on. */
  now = (): number => this.ports.clock.now();
  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  // ---- life ----

  /** First activation: events are heard before anything is started. */
  start(): void {
    if (this.started || this.disposed) return;
    this.started = true;
    const { ports } = this;
    this.stops.push(
      ports.listen(this.eventName, (payload) => this.onEvent(payload as Event)),
      ports.bus.listen(SEND_TO_TERMINAL_EVENT, (detail) => this.onSendRequest(sentToTab(detail, this.info, this.agent))),
      ports.bus.listen(CANCEL_AGENT_REQUEST_EVENT, (detail) => this.onCancelRequest(cancelledForTab(detail, this.info.tabId, this.takenRequests, this.agent))),
      ports.rateLimits.subscribe(() => this.set({ rateLimits: ports.rateLimits.read() } as Partial<Snapshot>)),
      ports.onWindowShown(() => this.windowShown()),
    );
    this.every(RATE_LIMIT_CHECK_MS, () => this.clearRateLimitError());
    this.onStart();
    void this.launch();
  }

  /** Runs every `ms` until the runtime ends. */
  protected every(ms: number, run: () => void): void {
    const { clock } = this.ports;
    const handle = clock.setInterval(run, ms);
    this.stops.push(() => clock.clearInterval(handle));
  }

  /** Ended with the runtime. */
  protected onDispose(stop: () => void): void {
    this.stops.push(stop);
  }

  /** The tab's latest props; a newly found executable starts what could not start before. */
  update(info: AgentTabInfo): void {
    const previous = this.info;
    this.info = info;
    if (info.executablePath !== previous.executablePath) {
      this.executableChanged();
      if (info.executablePath !== null && this.snapshot.readOnly?.kind === "disabled") void this.launch();
    }
    if (info.active !== previous.active) {
      this.publishPrompt();
      this.activeChanged();
    }
    // A new tab given another origin starts a new session in that folder (the id its first
    // session announced belongs to the old folder); a conversation with an id keeps its session.
    if (info.repositoryPath !== previous.repositoryPath && this.started && info.conversationId === null && this.snapshot.conversation.messages.length === 0) {
      this.forgetConversationId();
      void this.launch(true);
    }
  }

  /** The tab is no longer shown (its view went away while the tab stays). */
  hidden(): void {
    if (this.info.active) this.update({ ...this.info, active: false });
  }

  /** The view goes; a removed tab also ends its session. */
  dispose(removed: boolean): void {
    if (this.disposed) return;
    this.disposed = true;
    for (const stop of this.stops.splice(0)) stop();
    this.batcher.dispose();
    this.transcript.end();
    this.tracker?.dispose();
    this.reports.withdraw();
    if (removed && this.started) this.sessionCommands.stopSession({ sessionId: this.sessionId }).catch(() => undefined);
    this.listeners.clear();
  }

  /** Starts the session, resuming the conversation when there is one; a restart ends the old session first. */
  protected async launch(restart = false): Promise<void> {
    if (this.disposed || this.snapshot.starting) return;
    const conversationId = this.conversationId();
    const executablePath = this.info.executablePath;
    if (executablePath === null) {
      this.failStart(this.disabledText);
      void this.transcript.read(false);
      return;
    }
    this.launchBegins();
    this.set({ starting: true } as Partial<Snapshot>);
    try {
      if (restart) await this.sessionCommands.stopSession({ sessionId: this.sessionId }).catch(() => undefined);
      // The tab's own conversation is looked for once; ids its session reported exist.
      const checking = conversationId !== null && !this.existenceChecked;
      this.existenceChecked = true;
      if (checking && !(await this.conversationExists(conversationId))) {
        if (this.disposed) return;
        this.set({ starting: false } as Partial<Snapshot>);
        this.ports.workspace.reportConversationMissing(this.info.tabId);
        return;
      }
      if (this.disposed) return;
      await this.startSession(conversationId, executablePath);
      if (this.disposed) return;
      this.launchSucceeded();
      this.startFailed = false;
      this.retriedConflict = null;
      this.transcript.stopFollowing();
      this.setConversation({ ...this.snapshot.conversation, sessionEnded: false }, { starting: false, readOnly: null } as Partial<Snapshot>);
      if (conversationId !== null) void this.transcript.read(false);
      this.afterLaunch();
    } catch (failure) {
      if (this.disposed) return;
      this.startFailed = true;
      this.set({ starting: false } as Partial<Snapshot>);
      this.failStart(errorMessage(failure), inlineFailureText(failure));
      this.launchFailed?.(conversationId);
    }
  }

  /** After a successful start, once the state says so. */
  protected afterLaunch(): void {}

  private async conversationExists(conversationId: string): Promise<boolean> {
    try {
      return (await this.sessionCommands.sessionExists({ agent: this.agent, cwd: this.info.repositoryPath, sessionId: conversationId })) !== false;
    } catch {
      // Not knowing is no reason to start a new conversation.
      return true;
    }
  }

  // `message` as the backend wrote it tells a conversation held elsewhere apart; `shown` is what
  // the error line says.
  private failStart(message: string, shown: string = message): void {
    const readOnly = readOnlyModeOf(message);
    this.showError(shown, { readOnly } as Partial<Snapshot>);
    if (readOnly?.kind !== "writer") return;
    this.transcript.follow();
    if (this.retriedConflict === message) return;
    this.retriedConflict = message;
    this.ports.clock.setTimeout(() => void this.launch(), WRITER_RETRY_MS);
  }

  /** "Try reload with write access". */
  retryWrite(): void {
    void this.launch();
  }

  private clearRateLimitError(): void {
    const { conversation, rateLimits } = this.snapshot;
    if (conversation.rateLimited && rateLimitErrorOver(rateLimits, this.ports.clock.now())) this.setConversation({ ...conversation, error: null, rateLimited: false });
  }

  // ---- events ----

  private onEvent(event: Event): void {
    if (this.disposed || typeof event !== "object" || event === null) return;
    if (this.isDelta(event)) {
      this.batcher.push(event);
      return;
    }
    // Anything else sees the streamed text first.
    this.batcher.flush();
    this.applyEvents([event]);
  }

  private applyEvents(events: readonly Event[]): void {
    let conversation = this.snapshot.conversation as ConversationOf<Snapshot>;
    const effects: Effect[] = [];
    const now = this.ports.clock.now();
    for (const event of events) {
      const step = this.applyEvent(conversation, event, now);
      conversation = step.state;
      effects.push(...step.effects);
    }
    // The effects (the end of a turn among them) run before the queue may send the next turn.
    this.hold(() => {
      this.setConversation(conversation);
      if (events.some((event) => this.isDelta(event))) this.activity.streamed(this.recorded(), this.info, this.ports.clock.now());
      for (const effect of effects) this.run(effect);
      for (const path of conversation.reportedPaths) this.tracker?.reportPath(path);
    });
  }

  /** The effects both agents' events have. */
  protected runShared(effect: SessionEffect): void {
    const { ports } = this;
    switch (effect.kind) {
      case "conversationId":
        this.conversationKnown(effect.id);
        return;
      case "rateLimits":
        ports.rateLimits.store(effect.limits);
        this.set({ rateLimits: ports.rateLimits.read() } as Partial<Snapshot>);
        return;
      case "turnStarted":
        this.writeActivity();
        return;
      case "turnEnded":
        this.turnEnded();
        return;
      case "requestCompleted":
        ports.bus.send(AGENT_REQUEST_COMPLETED_EVENT, { requestId: effect.requestId, text: effect.text });
        return;
    }
  }

  protected turnEnded(): void {
    if (this.tracker?.tracking) void this.tracker.finish();
    this.writeActivity();
    this.reports.turnCompleted(this.desiredStatus());
  }

  private conversationKnown(id: string): void {
    const unsaved = this.unsaved.splice(0);
    if (unsaved.length > 0) this.storeSent(id, unsaved);
    this.reportConversation();
  }

  protected reportConversation(): void {
    const id = this.conversationId();
    if (!this.reportable || id === null || id === this.reportedId) return;
    this.reportedId = id;
    this.ports.workspace.reportConversationId(this.info.tabId, id);
  }

  /** A sent message's settings (and images) are stored under the conversation, once it has an id. */
  protected recordSent(setting: RequestSetting, images: readonly string[] = []): void {
    const id = this.conversationId();
    if (id === null) this.unsaved.push({ setting, images });
    else this.storeSent(id, [{ setting, images }]);
  }

  protected storeSent(id: string, sent: readonly UnsavedSend[]): void {
    this.ports.requestSettings.store(
      this.info.repositoryPath,
      id,
      sent.map((each) => each.setting),
    );
  }

  protected storedSettings(): RequestSetting[] {
    const id = this.conversationId();
    return id === null ? [] : this.ports.requestSettings.read(this.info.repositoryPath, id);
  }

  private recorded() {
    return { conversationId: this.conversationId(), messages: this.snapshot.conversation.messages };
  }

  protected writeActivity(): void {
    this.activity.turn(this.recorded(), this.info, this.ports.clock.now());
  }

  // ---- the column's requests ----

  private onSendRequest(request: TakenRequest | null): void {
    if (!request || this.disposed || this.snapshot.readOnly) return;
    const { requestId } = request;
    if (requestId !== null) {
      this.ports.bus.send(AGENT_REQUEST_ACCEPTED_EVENT, { requestId });
      // The column sends again until it hears the accept: a request is taken once.
      if (this.takenRequests.has(requestId)) return;
      this.takenRequests.add(requestId);
    }
    if (!request.preserveScroll) this.set({ scrollRequests: this.snapshot.scrollRequests + 1 } as Partial<Snapshot>);
    this.submit(request.text, { requestId: requestId ?? undefined, requestOptions: request.requestOptions });
  }

  private onCancelRequest(requestId: string | null): void {
    if (requestId === null || this.disposed) return;
    this.set({ queue: withoutRequest(this.snapshot.queue, requestId) } as Partial<Snapshot>);
    if (this.snapshot.conversation.agentRequest?.requestId === requestId) void this.stop();
  }

  // ---- the turn's changes ----

  /** The tracker of the files a turn changes, made for the tab's folder on the first turn; none in the empty origin, which is no repository. */
  protected turnTracker(): TurnChangeTracker | null {
    const source = this.ports.snapshotSource;
    if (!source || this.info.emptyOrigin) return null;
    this.tracker ??= turnTracker(this.info.repositoryPath, source, this.ports.clock, {
      putActivity: (activity) => this.setConversation(putMessage(this.snapshot.conversation, { id: activity.id, role: "activity", text: "", activity })),
      removeMessage: (id) => this.setConversation({ ...this.snapshot.conversation, messages: this.snapshot.conversation.messages.filter((message) => message.id !== id) }),
      repositoryChanged: () => this.ports.workspace.repositoryChanged(this.info.repositoryPath),
      reportError: (error) => this.showError(inlineFailureText(error)),
    });
    return this.tracker;
  }

  /**
   * A hunk action of a card changed the working tree: the turn's changes are read again, after
   * a refresh that may be running (it could have read the tree before the action).
   */
  refreshTurnChanges(): Promise<void> {
    if (this.disposed || !this.tracker?.tracking) return Promise.resolve();
    return this.tracker.refresh(true);
  }

  // ---- the queue and the composer ----

  removeQueued(id: string): void {
    this.set({ queue: withoutMessage(this.snapshot.queue, id) } as Partial<Snapshot>);
  }

  /** A double click moves a queued message into the editor; it is not sent while there. */
  editQueued(id: string): void {
    const message = this.snapshot.queue.find((candidate) => candidate.id === id);
    if (!message || this.snapshot.editing) return;
    this.set({ queue: withoutMessage(this.snapshot.queue, id), editing: message } as Partial<Snapshot>);
  }

  /** An error of the composer (a failed attachment) in the conversation's error line. */
  reportError(message: string): void {
    this.showError(message);
  }

  /** The card of the request is on screen (or no longer). */
  setInlineVisible(requestId: string, visible: boolean): void {
    if (this.reports.cardVisible(requestId, visible)) this.publishPrompt();
  }

  // ---- state ----

  protected showError(message: string, patch: Partial<Snapshot> = {}): void {
    this.setConversation({ ...this.snapshot.conversation, error: shownErrorText(message), rateLimited: isRateLimitText(message) }, patch);
  }

  protected setConversation(conversation: Snapshot["conversation"], patch: Partial<Snapshot> = {}): void {
    this.set({ ...patch, conversation });
  }

  protected set(patch: Partial<Snapshot>): void {
    if (this.disposed) return;
    this.snapshot = this.adjusted({ ...this.snapshot, ...patch });
    for (const listener of [...this.listeners]) listener();
    if (this.holding === 0) this.settle();
  }

  protected hold(run: () => void): void {
    this.holding += 1;
    try {
      run();
    } finally {
      this.holding -= 1;
    }
    if (this.holding === 0 && !this.disposed) this.settle();
  }

  private settle(): void {
    this.beforeSettle();
    this.publishPrompt();
    if (this.started) this.reports.status(this.desiredStatus());
    this.act();
  }

  protected desiredStatus() {
    const { conversation, starting, queue } = this.snapshot;
    return desiredStatus({ pendingRequests: conversation.pending.length, sending: conversation.sending, startingWithQueue: starting && queue.length > 0, scheduled: this.scheduled() });
  }

  /** The first waiting request, for the column's notifications. */
  protected publishPrompt(): void {
    if (this.started) this.reports.prompt(this.snapshot.conversation.pending[0] ?? null, this.info.active);
  }
}
