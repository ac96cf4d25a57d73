// The runtime of one Codex tab: it starts (or resumes) the tab's app-server session, applies the
// session's events to the conversation, sends, steers and stops turns, drains the queue, answers
// requests (and takes a saved command rule back), keeps the rate limits fresh while the tab is
// shown, answers the questions Codex asks in its replies, takes the column's agent requests and
// reports to the workspace. It outlives the tab's
// view: a hidden tab keeps its session and its state.
import type { CodexSkillSelection } from "../../ipc/generated/commandArguments";
import type { AgentMessage } from "../../ipc/generated/commandResults";
import { errorMessage } from "../../ipc/errors";
import { inlineFailureText } from "../../ipc/failurePresentation";
import { codexEventName } from "../../ipc/events";
import type { AgentTabInfo } from "../session/agentTabInfo";
import { sessionCommands } from "../session/sessionPorts";
import { AgentSessionRuntime, initialSessionSnapshot, type SessionSnapshot } from "../session/agentSessionRuntime";
import type { ImageAttachment, Interaction } from "../conversation/conversationTypes";
import type { RequestSetting } from "../claude/claudeHistory";
import { queuedId, withoutMessage, type QueuedMessage } from "../claude/claudeQueue";
import { isRateLimitText, shownErrorText } from "../claude/errorText";
import { CODEX_DISABLED_TEXT, readOnlyModeOf } from "../claude/readOnlyMode";
import { codexSessionId, refusal, RULE_UNKNOWN, savedPattern } from "./codexAnswers";
import { ASYNC_QUESTIONS_TITLE, asyncQuestionsId, newestOpenQuestions } from "./codexAsyncQuestions";
import { joinCodexDeltas } from "./codexDeltas";
import { applyCodexEvent, type CodexEvent } from "./codexEvents";
import { rulePrefix } from "./codexRequests";
import { mergeCodexTranscript } from "./codexTranscriptMerge";
import type { CodexRuntimePorts } from "./codexRuntimePorts";
import { codexTurnOptions, initialCodexSettings, localSkillsOf, mergedSkills, withModel, type CodexSettings } from "./codexSettings";
import { initialCodexConversation, type CodexConversation, type CodexEffect } from "./codexState";
import { interactionAnswered, messageSent, messageSteered, messageWithdrawn, ruleTakenBack, sendFailed, stopAsked } from "./codexTurn";
import { AGENT_REQUEST_COMPLETED_EVENT } from "../../shell/windowEvents";

export const RATE_LIMIT_REFRESH_MS = 60_000;
export const RATE_LIMIT_THROTTLE_MS = 1_000;

export type CodexTabInfo = AgentTabInfo;

export interface CodexQueuedMessage extends QueuedMessage {
  imagePaths: string[];
  /** The previews of the images, shown with the sent message. */
  images?: readonly ImageAttachment[];
  skill: CodexSkillSelection | null;
}

export interface CodexViewSnapshot extends SessionSnapshot<CodexConversation, CodexQueuedMessage> {
  settings: CodexSettings;
  /** After a stop the queue waits: each message offers "Send" instead. */
  queuePaused: boolean;
  /** The images attached to the draft, with their previews (the attachments of the composer put them here). */
  images: readonly ImageAttachment[];
  /** The skill chosen for the next message. */
  skill: CodexSkillSelection | null;
  /** Requests whose answer saved a command rule that "Only once" can take back. */
  savedRules: readonly string[];
}

type Extras = Partial<Pick<CodexQueuedMessage, "requestId" | "requestOptions" | "imagePaths" | "images" | "skill">>;

export class CodexSessionController extends AgentSessionRuntime<CodexViewSnapshot, CodexEvent, CodexEffect, CodexRuntimePorts> {
  private lastRateLimitRefresh = Number.NEGATIVE_INFINITY;
  private localSkillsLoaded = false;
  protected readonly disabledText = CODEX_DISABLED_TEXT;

  constructor(info: CodexTabInfo, ports: CodexRuntimePorts) {
    const sessionId = codexSessionId(info.tabId);
    const commands = sessionCommands(ports.commands.stopCodexSession, ports.commands);
    super(info, ports, { agent: "codex", sessionId, eventName: codexEventName(sessionId), joinDeltas: joinCodexDeltas, commands }, {
      ...initialSessionSnapshot(initialCodexConversation(info.conversationId), ports.rateLimits.read()),
      settings: initialCodexSettings(),
      queuePaused: false,
      images: [],
      skill: null,
      savedRules: [],
    });
  }

  protected conversationId(): string | null {
    return this.snapshot.conversation.threadId;
  }

  protected forgetConversationId(): void {
    this.setConversation({ ...this.snapshot.conversation, threadId: null });
  }

  protected mergeTranscript(messages: AgentMessage[]): void {
    const conversation = this.snapshot.conversation;
    this.setConversation({ ...conversation, messages: mergeCodexTranscript(conversation.messages, messages, (text) => this.storedImages(text)) });
  }

  protected isDelta(event: CodexEvent): boolean {
    return event.kind === "item/agentMessage/delta";
  }

  protected applyEvent(conversation: CodexConversation, event: CodexEvent, now: number) {
    return applyCodexEvent(conversation, event, { now, storedImages: (text: string) => this.storedImages(text) });
  }

  // ---- life ----

  protected onStart(): void {
    this.onDispose(this.ports.onWindowFocus(() => this.refreshRateLimits()));
    this.every(RATE_LIMIT_REFRESH_MS, () => this.refreshRateLimits());
  }

  protected windowShown(): void {
    super.windowShown();
    this.refreshRateLimits();
  }

  protected activeChanged(): void {
    if (this.info.active) this.refreshRateLimits();
  }

  protected startSession(threadId: string | null, executablePath: string): Promise<unknown> {
    return this.ports.commands.startCodexSession({ sessionId: this.sessionId, cwd: this.info.repositoryPath, resumeThreadId: threadId, executablePath });
  }

  protected afterLaunch(): void {
    this.refreshRateLimits();
  }

  protected launchFailed(threadId: string | null): void {
    this.setConversation({ ...this.snapshot.conversation, skillsLoaded: true });
    // The stored conversation stays readable while its session cannot start.
    if (threadId !== null) void this.transcript.read(false);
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
    this.ports.commands.refreshCodexRateLimits({ sessionId: this.sessionId }).catch(() => undefined);
  }

  // ---- events ----

  protected run(effect: CodexEffect): void {
    const { ports } = this;
    switch (effect.kind) {
      case "interrupt":
        ports.commands.interruptCodexTurn({ sessionId: this.sessionId, turnId: effect.turnId }).catch((failure: unknown) => this.showError(inlineFailureText(failure)));
        return;
      case "refreshSkills":
        ports.commands.refreshCodexSkills({ sessionId: this.sessionId }).catch(() => undefined);
        return;
      case "restart":
        void this.restart();
        return;
      case "delegation": {
        const id = this.snapshot.conversation.threadId;
        if (id !== null) this.ports.storeDelegation(id, effect.label, effect.instruction, this.ports.clock.now());
        return;
      }
      default:
        this.runShared(effect);
    }
  }

  private storedImages(text: string): readonly string[] {
    const id = this.snapshot.conversation.threadId;
    return id === null ? [] : this.ports.images.read(this.info.repositoryPath, id, text);
  }

  protected storeSent(id: string, sent: readonly { setting: RequestSetting; images: readonly string[] }[]): void {
    super.storeSent(id, sent);
    for (const { setting, images } of sent) this.ports.images.store(this.info.repositoryPath, id, setting.text, images);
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

  /** Whether the turn went to Codex (or waits for the app-server to start again). */
  private async sendNow(message: CodexQueuedMessage): Promise<boolean> {
    if (this.snapshot.conversation.sessionEnded) {
      // The app-server ended by itself: it starts again (which holds the queue) and the message waits for it.
      this.snapshot = { ...this.snapshot, queue: [message, ...this.snapshot.queue] };
      void this.restart();
      return true;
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
    if (this.disposed) return false;
    if (tracker) this.setConversation({ ...this.snapshot.conversation, trackingChanges: true });
    try {
      await ports.commands.sendCodexTurn({ sessionId: this.sessionId, text: message.text, imagePaths: message.imagePaths, options });
      return true;
    } catch (failure) {
      if (this.disposed) return false;
      tracker?.abandon();
      const text = errorMessage(failure);
      const request = this.snapshot.conversation.agentRequest;
      if (request) ports.bus.send(AGENT_REQUEST_COMPLETED_EVENT, { requestId: request.requestId, text: "" });
      const readOnly = readOnlyModeOf(text);
      this.setConversation({ ...sendFailed(this.snapshot.conversation, shownErrorText(inlineFailureText(failure)), isRateLimitText(text)), trackingChanges: false }, readOnly ? { readOnly } : {});
      if (readOnly?.kind === "writer") this.transcript.follow();
      return false;
    }
  }

  /** Stops the running turn; one that has not started yet is interrupted as soon as it starts. */
  async stop(): Promise<void> {
    const { conversation } = this.snapshot;
    if (!conversation.sending || conversation.stopRequested || this.disposed) return;
    this.setConversation(stopAsked(conversation), { queuePaused: true });
    const turnId = conversation.activeTurnId;
    if (turnId === null) return;
    try {
      await this.ports.commands.interruptCodexTurn({ sessionId: this.sessionId, turnId });
    } catch (failure) {
      this.showError(inlineFailureText(failure));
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

  /** Whether the message went into the turn (or, the turn being over, was sent or queued as the next). */
  private async steerMessage(message: CodexQueuedMessage, requeue: boolean): Promise<boolean> {
    const turnId = this.snapshot.conversation.activeTurnId;
    if (turnId === null) return this.submit(message.text, message) !== "ignored";
    const options = codexTurnOptions(this.snapshot.settings, this.snapshot.conversation.models, message.skill, message.requestOptions);
    const [id, conversation] = messageSteered(this.snapshot.conversation, { text: message.text, skill: message.skill, images: message.images ?? [], model: options.model ?? null, effort: options.effort ?? null });
    this.setConversation(conversation, { steering: true });
    try {
      await this.ports.commands.steerCodexTurn({ sessionId: this.sessionId, turnId, text: message.text, imagePaths: message.imagePaths, skill: message.skill });
      if (!this.disposed) this.set({ steering: false });
      return true;
    } catch (failure) {
      if (this.disposed) return false;
      const text = errorMessage(failure);
      const queue = requeue ? [message, ...this.snapshot.queue] : this.snapshot.queue;
      this.setConversation({ ...messageWithdrawn(this.snapshot.conversation, id), error: shownErrorText(inlineFailureText(failure)), rateLimited: isRateLimitText(text) }, { steering: false, queue });
      return false;
    }
  }

  /**
   * Answers the questions of a reply: into the running turn when they were asked in it, else as
   * the next turn (queued while Codex is busy). Whether the answer went (or waits in the queue).
   */
  async answerQuestions(messageId: string, text: string): Promise<boolean> {
    const { conversation, readOnly, responding } = this.snapshot;
    const asked = conversation.messages.find((message) => message.id === messageId);
    const id = asyncQuestionsId(messageId);
    if (!asked || readOnly || this.disposed || text.trim() === "" || responding.includes(id)) return false;
    const message: CodexQueuedMessage = { id: queuedId(this.snapshot.queue, this.ports.clock.now()), text, imagePaths: [], skill: null };
    const inRunningTurn = conversation.sending && conversation.activeTurnId !== null && asked.turnId === conversation.activeTurnId;
    this.set({ responding: [...responding, id] });
    try {
      if (inRunningTurn) return await this.steerMessage(message, false);
      if (this.busy() || this.startFailed) return this.submit(text, message) === "queued";
      this.set({ queuePaused: false });
      return await this.sendNow(message);
    } finally {
      if (!this.disposed) this.set({ responding: this.snapshot.responding.filter((other) => other !== id) });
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
      await this.ports.commands.respondCodexRequest({ sessionId: this.sessionId, requestId: interaction.requestId, result });
      if (this.disposed) return;
      const savedRules = savedPattern(interaction, result) ? [...this.snapshot.savedRules, interaction.id] : this.snapshot.savedRules;
      this.setConversation(interactionAnswered(this.snapshot.conversation, interaction, result, this.ports.clock.now()), { responding: done(), savedRules });
    } catch (failure) {
      if (!this.disposed) this.set({ responding: done(), answerErrors: { ...this.snapshot.answerErrors, [interaction.id]: inlineFailureText(failure) } });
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
      await this.ports.commands.removeCodexExecPolicyRule({ commandPrefix: prefix });
    } catch (failure) {
      if (!this.disposed) this.showError(inlineFailureText(failure));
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
      const local = localSkillsOf(await this.ports.commands.listLocalAgentCommands({ provider: "codex", cwd: this.info.repositoryPath }));
      const conversation = this.snapshot.conversation;
      if (!this.disposed) this.setConversation({ ...conversation, localSkills: local, skills: mergedSkills(conversation.skills, local) });
    } catch {
      // Without them the menu lists the session's skills.
    }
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

  /** The next queued message goes once nothing runs, waits or is being steered, unless the queue is paused. */
  protected act(): void {
    const { queue, queuePaused, readOnly, starting, steering, conversation } = this.snapshot;
    if (!this.started || readOnly || this.startFailed || queuePaused || queue.length === 0) return;
    if (conversation.sending || conversation.pending.length > 0 || starting || steering) return;
    const [first, ...rest] = queue;
    this.snapshot = { ...this.snapshot, queue: rest };
    void this.sendNow(first);
  }

  /** The first waiting request or, without one, the newest questions of a reply still open. */
  protected override publishPrompt(): void {
    if (!this.started) return;
    const { conversation, readOnly } = this.snapshot;
    const first = conversation.pending[0] ?? null;
    // A read-only conversation cannot answer: its questions are not offered.
    const asked = first || readOnly ? null : newestOpenQuestions(conversation.messages);
    const questions = asked ? { id: asyncQuestionsId(asked.id), title: ASYNC_QUESTIONS_TITLE, message: asked, answer: (text: string) => this.answerQuestions(asked.id, text) } : null;
    this.reports.prompt(first, this.info.active, questions);
  }
}
