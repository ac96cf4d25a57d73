// The runtime of one Codex tab: it starts (or resumes) the tab's app-server session, applies the
// session's events to the conversation, sends, steers and stops turns, drains the queue, answers
// requests (and takes a saved command rule back), keeps the rate limits fresh while the tab is
// shown, takes the column's agent requests and reports to the workspace. It outlives the tab's
// view: a hidden tab keeps its session and its state.
import type { CodexSkillSelection } from "../../ipc/generated/commandArguments";
import { errorMessage } from "../../ipc/errors";
import type { AgentTabInfo } from "../session/agentTabInfo";
import { codexEventName } from "../../ipc/events";
import type { ImageAttachment, Interaction } from "../conversation/conversationTypes";
import type { TurnChangeTracker } from "../conversation/turnChangeTracker";
import { AGENT_REQUEST_ACCEPTED_EVENT, AGENT_REQUEST_COMPLETED_EVENT, CANCEL_AGENT_REQUEST_EVENT, SEND_TO_TERMINAL_EVENT } from "../requests/agentEvents";
import { ActivityWriter } from "../claude/activityWriter";
import { cancelledForTab, sentToTab, type TakenRequest } from "../claude/agentRequestEvents";
import type { RequestSetting } from "../claude/claudeHistory";
import { queuedId, withoutMessage, withoutRequest, type QueuedMessage } from "../claude/claudeQueue";
import { putMessage } from "../claude/claudeState";
import { isRateLimitText, shownErrorText } from "../claude/errorText";
import { FrameBatcher } from "../claude/frameBatcher";
import { rateLimitErrorOver, type RateLimits } from "../claude/rateLimits";
import { CODEX_DISABLED_TEXT, readOnlyModeOf, WRITER_RETRY_MS, type ReadOnlyMode } from "../claude/readOnlyMode";
import { desiredStatus, TabReports } from "../claude/tabReports";
import { TranscriptRefresh } from "../claude/transcriptRefresh";
import { turnTracker } from "../claude/turnTracking";
import { codexSessionId, refusal, RULE_UNKNOWN, savedPattern } from "./codexAnswers";
import { joinCodexDeltas } from "./codexDeltas";
import { applyCodexEvent, type CodexEvent } from "./codexEvents";
import { rulePrefix } from "./codexRequests";
import { mergeCodexTranscript } from "./codexTranscriptMerge";
import type { CodexRuntimePorts } from "./codexRuntimePorts";
import { codexTurnOptions, initialCodexSettings, localSkillsOf, mergedSkills, withModel, type CodexSettings } from "./codexSettings";
import { initialCodexConversation, type CodexConversation, type CodexEffect } from "./codexState";
import { interactionAnswered, messageSent, messageSteered, messageWithdrawn, ruleTakenBack, sendFailed, stopAsked } from "./codexTurn";

export const RATE_LIMIT_CHECK_MS = 30_000;
export const RATE_LIMIT_REFRESH_MS = 60_000;
export const RATE_LIMIT_THROTTLE_MS = 1_000;

export type CodexTabInfo = AgentTabInfo;

export interface CodexQueuedMessage extends QueuedMessage {
  imagePaths: string[];
  /** The previews of the images, shown with the sent message. */
  images?: readonly ImageAttachment[];
  skill: CodexSkillSelection | null;
}

export interface CodexViewSnapshot {
  conversation: CodexConversation;
  settings: CodexSettings;
  starting: boolean;
  steering: boolean;
  queue: CodexQueuedMessage[];
  /** After a stop the queue waits: each message offers "Send" instead. */
  queuePaused: boolean;
  editing: CodexQueuedMessage | null;
  /** The images attached to the draft, with their previews (the attachments of the composer put them here). */
  images: readonly ImageAttachment[];
  /** The skill chosen for the next message. */
  skill: CodexSkillSelection | null;
  scrollRequests: number;
  responding: readonly string[];
  answerErrors: Readonly<Record<string, string>>;
  /** Requests whose answer saved a command rule that "Only once" can take back. */
  savedRules: readonly string[];
  rateLimits: RateLimits | null;
  readOnly: ReadOnlyMode | null;
}

type Extras = Partial<Pick<CodexQueuedMessage, "requestId" | "requestOptions" | "imagePaths" | "images" | "skill">>;

export class CodexSessionController {
  private snapshot: CodexViewSnapshot;
  private readonly listeners = new Set<() => void>();
  private readonly stops: (() => void)[] = [];
  private readonly batcher: FrameBatcher<CodexEvent>;
  private readonly sessionId: string;
  private readonly takenRequests = new Set<string>();
  private readonly activity: ActivityWriter;
  private readonly reports: TabReports;
  private readonly transcript: TranscriptRefresh;
  private started = false;
  private startFailed = false;
  private existenceChecked = false;
  private disposed = false;
  private reportable: boolean;
  private reportedId: string | null = null;
  private unsaved: { setting: RequestSetting; images: string[] }[] = [];
  private retriedConflict: string | null = null;
  private lastRateLimitRefresh = Number.NEGATIVE_INFINITY;
  private localSkillsLoaded = false;
  private holding = 0;
  private tracker: TurnChangeTracker | null = null;
  /** The composer's text, kept while the tab is hidden. */
  draft = "";

  constructor(
    private info: CodexTabInfo,
    private readonly ports: CodexRuntimePorts,
  ) {
    this.sessionId = codexSessionId(info.tabId);
    this.reportable = info.conversationId !== null;
    this.batcher = new FrameBatcher(ports.frames, (events) => this.applyEvents(joinCodexDeltas(events)));
    this.activity = new ActivityWriter(ports.writeActivity, "codex");
    this.reports = new TabReports(info.tabId, ports.workspace, (interaction, result) => this.answer(interaction, result));
    this.transcript = new TranscriptRefresh(
      ports.commands.readMessages,
      ports.clock,
      () => this.snapshot.conversation.threadId,
      (messages) => {
        const conversation = this.snapshot.conversation;
        this.setConversation({ ...conversation, messages: mergeCodexTranscript(conversation.messages, messages, (text) => this.storedImages(text)) });
      },
      "codex",
    );
    this.snapshot = {
      conversation: initialCodexConversation(info.conversationId),
      settings: initialCodexSettings(),
      starting: false,
      steering: false,
      queue: [],
      queuePaused: false,
      editing: null,
      images: [],
      skill: null,
      scrollRequests: 0,
      responding: [],
      answerErrors: {},
      savedRules: [],
      rateLimits: ports.rateLimits.read(),
      readOnly: null,
    };
  }

  getSnapshot = (): CodexViewSnapshot => this.snapshot;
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
      ports.listen(codexEventName(this.sessionId), (payload) => this.onEvent(payload as CodexEvent)),
      ports.bus.listen(SEND_TO_TERMINAL_EVENT, (detail) => this.onSendRequest(sentToTab(detail, this.info, "codex"))),
      ports.bus.listen(CANCEL_AGENT_REQUEST_EVENT, (detail) => this.onCancelRequest(cancelledForTab(detail, this.info.tabId, this.takenRequests, "codex"))),
      ports.rateLimits.subscribe(() => this.set({ rateLimits: ports.rateLimits.read() })),
      ports.onWindowShown(() => {
        if (this.snapshot.readOnly?.kind === "writer") void this.launch();
        this.refreshRateLimits();
      }),
      ports.onWindowFocus(() => this.refreshRateLimits()),
    );
    const check = ports.clock.setInterval(() => this.clearRateLimitError(), RATE_LIMIT_CHECK_MS);
    const refresh = ports.clock.setInterval(() => this.refreshRateLimits(), RATE_LIMIT_REFRESH_MS);
    this.stops.push(
      () => ports.clock.clearInterval(check),
      () => ports.clock.clearInterval(refresh),
    );
    void this.launch();
  }

  update(info: CodexTabInfo): void {
    const previous = this.info;
    this.info = info;
    if (info.executablePath !== previous.executablePath && info.executablePath !== null && this.snapshot.readOnly?.kind === "disabled") void this.launch();
    if (info.active !== previous.active) {
      this.publishPrompt();
      if (info.active) this.refreshRateLimits();
    }
  }

  hidden(): void {
    if (this.info.active) this.update({ ...this.info, active: false });
  }

  /** The view goes; a removed tab also ends its app-server session. */
  dispose(removed: boolean): void {
    if (this.disposed) return;
    this.disposed = true;
    for (const stop of this.stops.splice(0)) stop();
    this.batcher.dispose();
    this.transcript.end();
    this.tracker?.dispose();
    this.reports.withdraw();
    if (removed && this.started) this.ports.commands.stopSession({ sessionId: this.sessionId }).catch(() => undefined);
    this.listeners.clear();
  }

  /** Starts the session, resuming the thread when there is one; a restart ends the old app-server first. */
  private async launch(restart = false): Promise<void> {
    if (this.disposed || this.snapshot.starting) return;
    const threadId = this.snapshot.conversation.threadId;
    const executablePath = this.info.executablePath;
    if (executablePath === null) {
      this.failStart(CODEX_DISABLED_TEXT);
      void this.transcript.read(false);
      return;
    }
    this.set({ starting: true });
    try {
      if (restart) await this.ports.commands.stopSession({ sessionId: this.sessionId }).catch(() => undefined);
      const checking = threadId !== null && !this.existenceChecked;
      this.existenceChecked = true;
      if (checking && !(await this.conversationExists(threadId))) {
        if (this.disposed) return;
        this.set({ starting: false });
        this.ports.workspace.reportConversationMissing(this.info.tabId);
        return;
      }
      if (this.disposed) return;
      await this.ports.commands.startSession({ sessionId: this.sessionId, cwd: this.info.repositoryPath, resumeThreadId: threadId, executablePath });
      if (this.disposed) return;
      this.startFailed = false;
      this.retriedConflict = null;
      this.transcript.stopFollowing();
      this.setConversation({ ...this.snapshot.conversation, sessionEnded: false }, { starting: false, readOnly: null });
      if (threadId !== null) void this.transcript.read(false);
      this.refreshRateLimits();
    } catch (failure) {
      if (this.disposed) return;
      this.startFailed = true;
      this.setConversation({ ...this.snapshot.conversation, skillsLoaded: true }, { starting: false });
      this.failStart(errorMessage(failure));
      // The stored conversation stays readable while its session cannot start.
      if (threadId !== null) void this.transcript.read(false);
    }
  }

  private async conversationExists(threadId: string): Promise<boolean> {
    try {
      return (await this.ports.commands.sessionExists({ agent: "codex", cwd: this.info.repositoryPath, sessionId: threadId })) !== false;
    } catch {
      return true;
    }
  }

  private failStart(message: string): void {
    const readOnly = readOnlyModeOf(message);
    this.showError(message, { readOnly });
    if (readOnly?.kind !== "writer") return;
    this.transcript.follow();
    if (this.retriedConflict === message) return;
    this.retriedConflict = message;
    this.ports.clock.setTimeout(() => void this.launch(), WRITER_RETRY_MS);
  }

  retryWrite(): void {
    void this.launch();
  }

  /** Ends the app-server (one already gone starts fresh all the same) and starts a new one on the same thread. */
  private restart(): Promise<void> {
    return this.launch(true);
  }

  /** At once, then at most once a second, and only while the tab is shown. */
  private refreshRateLimits(): void {
    if (!this.info.active || !this.started || this.disposed || this.snapshot.starting || this.snapshot.readOnly) return;
    const now = this.ports.clock.now();
    if (now - this.lastRateLimitRefresh < RATE_LIMIT_THROTTLE_MS) return;
    this.lastRateLimitRefresh = now;
    this.ports.commands.refreshRateLimits({ sessionId: this.sessionId }).catch(() => undefined);
  }

  private clearRateLimitError(): void {
    const { conversation, rateLimits } = this.snapshot;
    if (conversation.rateLimited && rateLimitErrorOver(rateLimits, this.ports.clock.now())) this.setConversation({ ...conversation, error: null, rateLimited: false });
  }

  // ---- events ----

  private onEvent(event: CodexEvent): void {
    if (this.disposed || typeof event !== "object" || event === null) return;
    if (event.kind === "item/agentMessage/delta") {
      this.batcher.push(event);
      return;
    }
    this.batcher.flush();
    this.applyEvents([event]);
  }

  private applyEvents(events: readonly CodexEvent[]): void {
    let conversation = this.snapshot.conversation;
    const effects: CodexEffect[] = [];
    const env = { now: this.ports.clock.now(), storedImages: (text: string) => this.storedImages(text) };
    for (const event of events) {
      const step = applyCodexEvent(conversation, event, env);
      conversation = step.state;
      effects.push(...step.effects);
    }
    this.hold(() => {
      this.setConversation(conversation);
      if (events.some((event) => event.kind === "item/agentMessage/delta")) this.activity.streamed(this.recorded(), this.info, this.ports.clock.now());
      for (const effect of effects) this.run(effect);
      for (const path of conversation.reportedPaths) this.tracker?.reportPath(path);
    });
  }

  private run(effect: CodexEffect): void {
    const { ports } = this;
    switch (effect.kind) {
      case "conversationId":
        this.conversationKnown(effect.id);
        return;
      case "rateLimits":
        ports.rateLimits.store(effect.limits);
        this.set({ rateLimits: ports.rateLimits.read() });
        return;
      case "interrupt":
        ports.commands.interruptTurn({ sessionId: this.sessionId, turnId: effect.turnId }).catch((failure: unknown) => this.showError(errorMessage(failure)));
        return;
      case "refreshSkills":
        ports.commands.refreshSkills({ sessionId: this.sessionId }).catch(() => undefined);
        return;
      case "turnStarted":
        this.writeActivity();
        return;
      case "turnEnded":
        if (this.tracker?.tracking) void this.tracker.finish();
        this.writeActivity();
        this.reports.turnCompleted(this.desiredStatus());
        return;
      case "restart":
        void this.restart();
        return;
      case "requestCompleted":
        ports.bus.send(AGENT_REQUEST_COMPLETED_EVENT, { requestId: effect.requestId, text: effect.text });
        return;
    }
  }

  private conversationKnown(id: string): void {
    for (const { setting, images } of this.unsaved.splice(0)) this.storeSent(id, setting, images);
    this.reportConversation();
  }

  private reportConversation(): void {
    const id = this.snapshot.conversation.threadId;
    if (!this.reportable || id === null || id === this.reportedId) return;
    this.reportedId = id;
    this.ports.workspace.reportConversationId(this.info.tabId, id);
  }

  private storedImages(text: string): readonly string[] {
    const id = this.snapshot.conversation.threadId;
    return id === null ? [] : this.ports.images.read(this.info.repositoryPath, id, text);
  }

  private storeSent(id: string, setting: RequestSetting, images: readonly string[]): void {
    this.ports.requestSettings.store(this.info.repositoryPath, id, [setting]);
    this.ports.images.store(this.info.repositoryPath, id, setting.text, images);
  }

  private recorded() {
    return { conversationId: this.snapshot.conversation.threadId, messages: this.snapshot.conversation.messages };
  }

  private writeActivity(): void {
    this.activity.turn(this.recorded(), this.info, this.ports.clock.now());
  }

  // ---- the column's requests ----

  private onSendRequest(request: TakenRequest | null): void {
    if (!request || this.disposed || this.snapshot.readOnly) return;
    const { requestId } = request;
    if (requestId !== null) {
      this.ports.bus.send(AGENT_REQUEST_ACCEPTED_EVENT, { requestId });
      if (this.takenRequests.has(requestId)) return;
      this.takenRequests.add(requestId);
    }
    if (!request.preserveScroll) this.set({ scrollRequests: this.snapshot.scrollRequests + 1 });
    this.submit(request.text, { requestId: requestId ?? undefined, requestOptions: request.requestOptions, imagePaths: [], skill: null });
  }

  private onCancelRequest(requestId: string | null): void {
    if (requestId === null || this.disposed) return;
    this.set({ queue: withoutRequest(this.snapshot.queue, requestId) });
    if (this.snapshot.conversation.agentRequest?.requestId === requestId) void this.stop();
  }

  // ---- the user's actions ----

  private busy(): boolean {
    const { conversation, starting, steering } = this.snapshot;
    return conversation.sending || starting || conversation.pending.length > 0 || steering;
  }

  /**
   * Sends the message, or queues it while Codex cannot take it. Without extras the draft's
   * images and skill go with it (and are cleared).
   */
  submit(text: string, extras?: Extras): "sent" | "queued" | "ignored" {
    const fromDraft = extras === undefined;
    const images = extras?.images ?? (fromDraft ? this.snapshot.images : []);
    const imagePaths = extras?.imagePaths ?? images.map((image) => image.path);
    const skill = extras?.skill ?? (fromDraft ? this.snapshot.skill : null);
    if ((text.trim() === "" && imagePaths.length === 0 && skill === null) || this.snapshot.readOnly || this.disposed) return "ignored";
    const message: CodexQueuedMessage = { id: queuedId(this.snapshot.queue, this.ports.clock.now()), text, imagePaths, images, skill, requestId: extras?.requestId, requestOptions: extras?.requestOptions };
    if (fromDraft) this.set({ images: [], skill: null });
    if (this.busy() || this.startFailed) {
      this.set({ queue: [...this.snapshot.queue, message] });
      if (this.startFailed) void this.launch();
      return "queued";
    }
    this.set({ queuePaused: false });
    void this.sendNow(message);
    return "sent";
  }

  private async sendNow(message: CodexQueuedMessage): Promise<void> {
    if (this.snapshot.conversation.sessionEnded) {
      // The app-server ended by itself: it starts again (which holds the queue) and the message waits for it.
      this.snapshot = { ...this.snapshot, queue: [message, ...this.snapshot.queue] };
      void this.restart();
      return;
    }
    const { ports } = this;
    const { settings, conversation } = this.snapshot;
    const options = codexTurnOptions(settings, conversation.models, message.skill, message.requestOptions);
    this.reportable = true;
    this.setConversation(messageSent(conversation, { text: message.text, skill: message.skill, images: message.images ?? [], model: options.model ?? null, effort: options.effort ?? null, now: ports.clock.now(), requestId: message.requestId }));
    this.reportConversation();
    this.recordSent({ text: message.text, model: options.model ?? null, effort: options.effort ?? null }, message.imagePaths);
    this.writeActivity();
    const tracker = this.turnTracker();
    await tracker?.begin();
    if (this.disposed) return;
    if (tracker) this.setConversation({ ...this.snapshot.conversation, trackingChanges: true });
    try {
      await ports.commands.sendTurn({ sessionId: this.sessionId, text: message.text, imagePaths: message.imagePaths, options });
    } catch (failure) {
      if (this.disposed) return;
      tracker?.abandon();
      const text = errorMessage(failure);
      const request = this.snapshot.conversation.agentRequest;
      if (request) ports.bus.send(AGENT_REQUEST_COMPLETED_EVENT, { requestId: request.requestId, text: "" });
      const readOnly = readOnlyModeOf(text);
      this.setConversation({ ...sendFailed(this.snapshot.conversation, shownErrorText(text), isRateLimitText(text)), trackingChanges: false }, readOnly ? { readOnly } : {});
      if (readOnly?.kind === "writer") this.transcript.follow();
    }
  }

  private recordSent(setting: RequestSetting, images: string[]): void {
    const id = this.snapshot.conversation.threadId;
    if (id === null) this.unsaved.push({ setting, images });
    else this.storeSent(id, setting, images);
  }

  private turnTracker(): TurnChangeTracker | null {
    const source = this.ports.snapshotSource;
    if (!source) return null;
    this.tracker ??= turnTracker(this.info.repositoryPath, source, this.ports.clock, {
      putActivity: (activity) => this.setConversation(putMessage(this.snapshot.conversation, { id: activity.id, role: "activity", text: "", activity })),
      removeMessage: (id) => this.setConversation({ ...this.snapshot.conversation, messages: this.snapshot.conversation.messages.filter((message) => message.id !== id) }),
      repositoryChanged: () => this.ports.workspace.repositoryChanged(this.info.repositoryPath),
      reportError: (error) => this.showError(errorMessage(error)),
    });
    return this.tracker;
  }

  refreshTurnChanges(): Promise<void> {
    if (this.disposed || !this.tracker?.tracking) return Promise.resolve();
    return this.tracker.refresh(true);
  }

  /** Stops the running turn; one that has not started yet is interrupted as soon as it starts. */
  async stop(): Promise<void> {
    const { conversation } = this.snapshot;
    if (!conversation.sending || conversation.stopRequested || this.disposed) return;
    this.setConversation(stopAsked(conversation), { queuePaused: true });
    const turnId = conversation.activeTurnId;
    if (turnId === null) return;
    try {
      await this.ports.commands.interruptTurn({ sessionId: this.sessionId, turnId });
    } catch (failure) {
      this.showError(errorMessage(failure));
    }
  }

  /** Sends a queued message (the first unless one is named) into the running turn. */
  async steer(queuedIdToSend?: string): Promise<void> {
    const { queue, conversation, steering } = this.snapshot;
    if (!conversation.sending || conversation.activeTurnId === null || steering) return;
    const message = queuedIdToSend === undefined ? queue[0] : queue.find((candidate) => candidate.id === queuedIdToSend);
    if (!message) return;
    this.set({ queue: withoutMessage(queue, message.id) });
    await this.steerMessage(message, true);
  }

  private async steerMessage(message: CodexQueuedMessage, requeue: boolean): Promise<void> {
    const turnId = this.snapshot.conversation.activeTurnId;
    if (turnId === null) {
      this.submit(message.text, message);
      return;
    }
    const options = codexTurnOptions(this.snapshot.settings, this.snapshot.conversation.models, message.skill, message.requestOptions);
    const [id, conversation] = messageSteered(this.snapshot.conversation, { text: message.text, skill: message.skill, model: options.model ?? null, effort: options.effort ?? null });
    this.setConversation(conversation, { steering: true });
    try {
      await this.ports.commands.steerTurn({ sessionId: this.sessionId, turnId, text: message.text, imagePaths: message.imagePaths, skill: message.skill });
      if (!this.disposed) this.set({ steering: false });
    } catch (failure) {
      if (this.disposed) return;
      const text = errorMessage(failure);
      const queue = requeue ? [message, ...this.snapshot.queue] : this.snapshot.queue;
      this.setConversation({ ...messageWithdrawn(this.snapshot.conversation, id), error: shownErrorText(text), rateLimited: isRateLimitText(text) }, { steering: false, queue });
    }
  }

  /** "Steer instead" on a request card: the request is turned down and the text goes into the turn. */
  async steerInstead(interaction: Interaction, text: string): Promise<void> {
    if (text.trim() === "") return;
    const turnBefore = this.snapshot.conversation.activeTurnId;
    await this.answer(interaction, refusal(interaction));
    const message: CodexQueuedMessage = { id: queuedId(this.snapshot.queue, this.ports.clock.now()), text, imagePaths: [], skill: null };
    const { conversation } = this.snapshot;
    // The turn may have ended (or another begun) meanwhile: the text is then the next turn.
    if (conversation.sending && conversation.activeTurnId !== null && conversation.activeTurnId === turnBefore) await this.steerMessage(message, true);
    else this.submit(text, message);
  }

  /** Answers a request; a failure leaves it pending with its error shown, and is thrown on. */
  async answer(interaction: Interaction, result: unknown): Promise<void> {
    if (this.snapshot.responding.includes(interaction.id)) return;
    const answerErrors = { ...this.snapshot.answerErrors };
    delete answerErrors[interaction.id];
    this.set({ responding: [...this.snapshot.responding, interaction.id], answerErrors });
    const done = () => this.snapshot.responding.filter((id) => id !== interaction.id);
    try {
      await this.ports.commands.respond({ sessionId: this.sessionId, requestId: interaction.requestId, result });
      if (this.disposed) return;
      const savedRules = savedPattern(interaction, result) ? [...this.snapshot.savedRules, interaction.id] : this.snapshot.savedRules;
      this.setConversation(interactionAnswered(this.snapshot.conversation, interaction, result, this.ports.clock.now()), { responding: done(), savedRules });
    } catch (failure) {
      if (!this.disposed) this.set({ responding: done(), answerErrors: { ...this.snapshot.answerErrors, [interaction.id]: errorMessage(failure) } });
      throw failure;
    }
  }

  /**
   * "Only once" after "Always allow": the saved rule is removed, the card reads "Approved once."
   * and the session restarts (after the running turn) so that Codex forgets the rule.
   */
  async onlyOnce(interaction: Interaction): Promise<void> {
    const prefix = rulePrefix(interaction.codexExecPolicyAmendment);
    if (prefix === null) return this.showError(RULE_UNKNOWN);
    try {
      await this.ports.commands.removeRule({ commandPrefix: prefix });
    } catch (failure) {
      if (!this.disposed) this.showError(errorMessage(failure));
      return;
    }
    if (this.disposed) return;
    const running = this.snapshot.conversation.sending;
    const savedRules = this.snapshot.savedRules.filter((id) => id !== interaction.id);
    this.setConversation(ruleTakenBack(this.snapshot.conversation, interaction.id, running), { savedRules });
    if (!running) await this.restart();
  }

  /** A queued message sent at once as the next turn (a paused queue's "Send"). */
  sendQueued(id: string): void {
    const message = this.snapshot.queue.find((candidate) => candidate.id === id);
    if (!message || this.busy()) return;
    this.set({ queue: withoutMessage(this.snapshot.queue, id), queuePaused: false });
    void this.sendNow(message);
  }

  removeQueued(id: string): void {
    this.set({ queue: withoutMessage(this.snapshot.queue, id) });
  }

  editQueued(id: string): void {
    const message = this.snapshot.queue.find((candidate) => candidate.id === id);
    if (!message || this.snapshot.editing) return;
    this.set({ queue: withoutMessage(this.snapshot.queue, id), editing: message });
  }

  finishEditing(text: string): void {
    const message = this.snapshot.editing;
    if (!message) return;
    this.set({ editing: null });
    if (text.trim() !== "" || message.imagePaths.length > 0 || message.skill) this.submit(text, message);
  }

  /**
   * The slash menu opens: the runtime starts if it has not, and the folder's local skills are
   * loaded once and kept beside the session's (by path).
   */
  async loadLocalSkills(): Promise<void> {
    this.start();
    if (this.localSkillsLoaded || this.disposed) return;
    this.localSkillsLoaded = true;
    try {
      const local = localSkillsOf(await this.ports.commands.listLocalCommands({ provider: "codex", cwd: this.info.repositoryPath }));
      const conversation = this.snapshot.conversation;
      if (!this.disposed) this.setConversation({ ...conversation, localSkills: local, skills: mergedSkills(conversation.skills, local) });
    } catch {
      // Without them the menu lists the session's skills.
    }
  }

  /** An error of the composer (a failed attachment) in the conversation's error line. */
  reportError(message: string): void {
    this.showError(message);
  }

  setImages(images: readonly ImageAttachment[]): void {
    this.set({ images });
  }

  setSkill(skill: CodexSkillSelection | null): void {
    this.set({ skill });
  }

  setModel(model: string): void {
    this.set({ settings: withModel(this.snapshot.settings, this.snapshot.conversation.models, model) });
  }

  setEffort(effort: string): void {
    this.set({ settings: { ...this.snapshot.settings, effort } });
  }

  setApproval(approval: string): void {
    this.set({ settings: { ...this.snapshot.settings, approval } });
  }

  setMode(collaborationMode: string): void {
    this.set({ settings: { ...this.snapshot.settings, collaborationMode } });
  }

  setInlineVisible(requestId: string, visible: boolean): void {
    if (this.reports.cardVisible(requestId, visible)) this.publishPrompt();
  }

  // ---- state ----

  private showError(message: string, patch: Partial<CodexViewSnapshot> = {}): void {
    this.setConversation({ ...this.snapshot.conversation, error: shownErrorText(message), rateLimited: isRateLimitText(message) }, patch);
  }

  private setConversation(conversation: CodexConversation, patch: Partial<CodexViewSnapshot> = {}): void {
    this.set({ ...patch, conversation });
  }

  private set(patch: Partial<CodexViewSnapshot>): void {
    if (this.disposed) return;
    this.snapshot = { ...this.snapshot, ...patch };
    for (const listener of [...this.listeners]) listener();
    if (this.holding === 0) this.settle();
  }

  private hold(run: () => void): void {
    this.holding += 1;
    try {
      run();
    } finally {
      this.holding -= 1;
    }
    if (this.holding === 0 && !this.disposed) this.settle();
  }

  private settle(): void {
    this.publishPrompt();
    if (this.started) this.reports.status(this.desiredStatus());
    this.drain();
  }

  /** The next queued message goes once nothing runs, waits or is being steered, unless the queue is paused. */
  private drain(): void {
    const { queue, queuePaused, readOnly, starting, steering, conversation } = this.snapshot;
    if (!this.started || readOnly || this.startFailed || queuePaused || queue.length === 0) return;
    if (conversation.sending || conversation.pending.length > 0 || starting || steering) return;
    const [first, ...rest] = queue;
    this.snapshot = { ...this.snapshot, queue: rest };
    void this.sendNow(first);
  }

  private desiredStatus() {
    const { conversation, starting, queue } = this.snapshot;
    return desiredStatus({ pendingRequests: conversation.pending.length, sending: conversation.sending, startingWithQueue: starting && queue.length > 0, scheduled: false });
  }

  private publishPrompt(): void {
    if (this.started) this.reports.prompt(this.snapshot.conversation.pending[0] ?? null, this.info.active);
  }
}
