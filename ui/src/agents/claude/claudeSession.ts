// The runtime of one Claude tab: it starts (or resumes) the tab's Claude Code session, applies
// the session's events to the conversation, sends turns and queued messages, answers requests,
// stops turns, restarts after an approval change, takes the column's agent requests and reports
// to the workspace. It outlives the tab's view: a hidden tab keeps its session and its state.
import { errorMessage } from "../../ipc/errors";
import type { AgentTabInfo } from "../session/agentTabInfo";
import { claudeEventName } from "../../ipc/events";
import type { Interaction } from "../conversation/conversationTypes";
import type { TurnChangeTracker } from "../conversation/turnChangeTracker";
import { AGENT_REQUEST_ACCEPTED_EVENT, AGENT_REQUEST_COMPLETED_EVENT, CANCEL_AGENT_REQUEST_EVENT, SEND_TO_TERMINAL_EVENT } from "../requests/agentEvents";
import { cancelledForTab, sentToTab, type TakenRequest } from "./agentRequestEvents";
import { CANCEL_QUESTIONS_RESULT, claudeSessionId, REJECT_RESULT, respondArguments } from "./claudeAnswers";
import { applyClaudeEvent, type ClaudeEvent } from "./claudeEvents";
import { joinStreamedText } from "./streamedTextRuns";
import type { RequestSetting } from "./claudeHistory";
import { mayDrain, queuedId, withoutMessage, withoutRequest, type QueuedMessage } from "./claudeQueue";
import type { ClaudeRuntimePorts } from "./claudeRuntimePorts";
import { initialSettings, modelsOf, storeSessionRecap, turnOptions, type ClaudeSettings } from "./claudeSettings";
import { findMessage, freshId, initialConversation, putActivity, putMessage, type ClaudeConversation, type ClaudeEffect } from "./claudeState";
import { mergeClaudeTranscript } from "./claudeTranscriptMerge";
import {
  interactionAnswered,
  messageSent,
  messageSteered,
  messageWithdrawn,
  sendFailed,
  statusChanged,
  statusShown,
  STOPPED_TEXT,
  STOPPING_TEXT,
  turnInterrupted,
} from "./claudeTurn";
import { isRateLimitText, shownErrorText } from "./errorText";
import { FrameBatcher } from "./frameBatcher";
import { rateLimitErrorOver, type RateLimits } from "./rateLimits";
import { DISABLED_TEXT, readOnlyModeOf, WRITER_RETRY_MS, type ReadOnlyMode } from "./readOnlyMode";
import { desiredStatus, TabReports } from "./tabReports";
import { TranscriptRefresh } from "./transcriptRefresh";
import { turnTracker } from "./turnTracking";
import { ActivityWriter } from "./activityWriter";
import { readLocalCommands } from "../composer/localCommandSource";
import type { LocalAgentCommand } from "../composer/slashItems";
import { parseMcpCommand } from "./mcpServers";
import { closedMcpPanel, McpPanel, type McpPanelState } from "./mcpPanel";
import { parsePluginCommand, PLUGIN_HELP_TEXT, PLUGIN_RUNNING_TEXT, type PluginCommand } from "./pluginCommand";

export const RATE_LIMIT_CHECK_MS = 30_000;

export type ClaudeTabInfo = AgentTabInfo;

export interface ClaudeViewSnapshot {
  conversation: ClaudeConversation;
  settings: ClaudeSettings;
  /** An approval or recap change waits for the session to restart. */
  settingsChanged: boolean;
  models: string[];
  starting: boolean;
  stopping: boolean;
  steering: boolean;
  queue: QueuedMessage[];
  /** A queued message taken out of the queue to be edited. */
  editing: QueuedMessage | null;
  /** Counts the messages after which the conversation follows its bottom again. */
  scrollRequests: number;
  /** Requests whose answer is on its way. */
  responding: readonly string[];
  answerErrors: Readonly<Record<string, string>>;
  rateLimits: RateLimits | null;
  readOnly: ReadOnlyMode | null;
  /** The local commands and skills of the slash menu; null until the menu first opens. */
  localCommands: LocalAgentCommand[] | null;
  localCommandsLoading: boolean;
  mcp: McpPanelState;
  /** "Sign in in Terminal" is opening the terminal. */
  signingIn: boolean;
}

type Extras = Pick<QueuedMessage, "requestId" | "requestOptions">;

export class ClaudeSessionController {
  private snapshot: ClaudeViewSnapshot;
  private readonly listeners = new Set<() => void>();
  private readonly stops: (() => void)[] = [];
  private readonly batcher: FrameBatcher<ClaudeEvent>;
  private readonly sessionId: string;
  private readonly takenRequests = new Set<string>();
  private settingsVersion = 0;
  private launchedVersion = 0;
  private started = false;
  /** The last start failed: nothing starts again by itself until the user sends or retries. */
  private startFailed = false;
  private existenceChecked = false;
  private disposed = false;
  /** The user sent a turn here, or the tab resumed a conversation: its id may be reported. */
  private reportable: boolean;
  private reportedId: string | null = null;
  private unsavedSettings: RequestSetting[] = [];
  private readonly activity: ActivityWriter;
  private retriedConflict: string | null = null;
  /** While above zero, what follows a change (reports, restarts, the queue) waits. */
  private holding = 0;
  private readonly reports: TabReports;
  private readonly transcript: TranscriptRefresh;
  private tracker: TurnChangeTracker | null = null;
  private readonly mcpPanel: McpPanel;
  /** The composer's text, kept while the tab is hidden. */
  draft = "";

  constructor(
    private info: ClaudeTabInfo,
    private readonly ports: ClaudeRuntimePorts,
  ) {
    this.sessionId = claudeSessionId(info.tabId);
    this.reportable = info.conversationId !== null;
    this.batcher = new FrameBatcher(ports.frames, (events) => this.applyEvents(joinStreamedText(events)));
    this.activity = new ActivityWriter(ports.writeActivity);
    this.reports = new TabReports(info.tabId, ports.workspace, (interaction, result) => this.answer(interaction, result));
    this.transcript = new TranscriptRefresh(
      ports.commands.readMessages,
      ports.clock,
      () => this.snapshot.conversation.conversationId,
      (messages) => this.setConversation({ ...this.snapshot.conversation, messages: mergeClaudeTranscript(this.snapshot.conversation.messages, messages) }),
    );
    this.snapshot = {
      conversation: initialConversation(info.conversationId),
      settings: initialSettings(),
      settingsChanged: false,
      models: [],
      starting: false,
      stopping: false,
      steering: false,
      queue: [],
      editing: null,
      scrollRequests: 0,
      responding: [],
      answerErrors: {},
      rateLimits: ports.rateLimits.read(),
      readOnly: null,
      localCommands: null,
      localCommandsLoading: false,
      mcp: closedMcpPanel,
      signingIn: false,
    };
    this.mcpPanel = new McpPanel(this.sessionId, ports.commands, (mcp) => this.set({ mcp }));
  }

  getSnapshot = (): ClaudeViewSnapshot => this.snapshot;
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
      ports.listen(claudeEventName(this.sessionId), (payload) => this.onEvent(payload as ClaudeEvent)),
      ports.bus.listen(SEND_TO_TERMINAL_EVENT, (detail) => this.onSendRequest(sentToTab(detail, this.info))),
      ports.bus.listen(CANCEL_AGENT_REQUEST_EVENT, (detail) => this.onCancelRequest(cancelledForTab(detail, this.info.tabId, this.takenRequests))),
      ports.rateLimits.subscribe(() => this.set({ rateLimits: ports.rateLimits.read() })),
      ports.onWindowShown(() => {
        if (this.snapshot.readOnly?.kind === "writer") void this.launch();
      }),
    );
    const check = ports.clock.setInterval(() => this.clearRateLimitError(), RATE_LIMIT_CHECK_MS);
    this.stops.push(() => ports.clock.clearInterval(check));
    void this.loadModels();
    void this.launch();
  }

  /** The tab's latest props; a newly found executable starts what could not start before. */
  update(info: ClaudeTabInfo): void {
    const previous = this.info;
    this.info = info;
    if (info.executablePath !== previous.executablePath) {
      void this.loadModels();
      if (info.executablePath !== null && this.snapshot.readOnly?.kind === "disabled") void this.launch();
    }
    if (info.active !== previous.active) this.publishPrompt();
  }

  /** The tab is no longer shown (its view went away while the tab stays). */
  hidden(): void {
    if (this.info.active) this.update({ ...this.info, active: false });
  }

  /** The view goes; a removed tab also ends its Claude Code session. */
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

  private async loadModels(): Promise<void> {
    const path = this.info.executablePath;
    if (path === null) return this.set({ models: [] });
    try {
      const models = modelsOf(await this.ports.commands.queryModels(path));
      if (!this.disposed && path === this.info.executablePath) this.set({ models });
    } catch {
      // Without a list the menu offers the active default only.
      if (!this.disposed) this.set({ models: [] });
    }
  }

  /** Starts the session, resuming the conversation when there is one. */
  private async launch(): Promise<void> {
    if (this.disposed || this.snapshot.starting) return;
    const { commands } = this.ports;
    const conversationId = this.snapshot.conversation.conversationId;
    const executablePath = this.info.executablePath;
    if (executablePath === null) {
      this.failStart(DISABLED_TEXT);
      void this.transcript.read(false);
      return;
    }
    const version = this.settingsVersion;
    this.set({ starting: true });
    try {
      // The tab's own conversation is looked for once; ids its session reported exist.
      const checking = conversationId !== null && !this.existenceChecked;
      this.existenceChecked = true;
      if (checking && !(await this.conversationExists(conversationId))) {
        if (this.disposed) return;
        this.set({ starting: false });
        this.ports.workspace.reportConversationMissing(this.info.tabId);
        return;
      }
      if (this.disposed) return;
      const { settings } = this.snapshot;
      await commands.startSession({
        sessionId: this.sessionId,
        cwd: this.info.repositoryPath,
        resumeSessionId: conversationId,
        sessionRecap: settings.sessionRecap,
        permissionMode: settings.permissionMode,
        executablePath,
      });
      if (this.disposed) return;
      this.launchedVersion = version;
      this.startFailed = false;
      this.retriedConflict = null;
      this.transcript.stopFollowing();
      this.setConversation({ ...this.snapshot.conversation, sessionEnded: false }, { starting: false, readOnly: null });
      if (conversationId !== null) void this.transcript.read(false);
    } catch (failure) {
      if (this.disposed) return;
      this.startFailed = true;
      this.set({ starting: false });
      this.failStart(errorMessage(failure));
    }
  }

  private async conversationExists(conversationId: string): Promise<boolean> {
    try {
      const answer = await this.ports.commands.sessionExists({ agent: "claude", cwd: this.info.repositoryPath, sessionId: conversationId });
      return answer !== false;
    } catch {
      // Not knowing is no reason to start a new conversation.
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

  /** "Try reload with write access". */
  retryWrite(): void {
    void this.launch();
  }

  // ---- events ----

  private onEvent(event: ClaudeEvent): void {
    if (this.disposed || typeof event !== "object" || event === null) return;
    if (event.kind === "message/delta") {
      this.batcher.push(event);
      return;
    }
    // A new message or anything else sees the streamed text first.
    this.batcher.flush();
    this.applyEvents([event]);
  }

  private applyEvents(events: readonly ClaudeEvent[]): void {
    let conversation = this.snapshot.conversation;
    const effects: ClaudeEffect[] = [];
    const env = { now: this.ports.clock.now(), requestSettings: () => this.storedSettings() };
    for (const event of events) {
      const step = applyClaudeEvent(conversation, event, env);
      conversation = step.state;
      effects.push(...step.effects);
    }
    // The effects (the end of a turn among them) run before the queue may send the next turn.
    this.hold(() => {
      this.setConversation(conversation);
      if (events.some((event) => event.kind === "message/delta")) this.activity.streamed(this.snapshot.conversation, this.info, this.ports.clock.now());
      for (const effect of effects) this.run(effect);
      for (const path of conversation.reportedPaths) this.tracker?.reportPath(path);
    });
  }

  private run(effect: ClaudeEffect): void {
    const { ports } = this;
    switch (effect.kind) {
      case "respond":
        ports.commands.respond({ sessionId: this.sessionId, requestId: effect.requestId, result: effect.result }).catch((failure: unknown) => this.showError(errorMessage(failure)));
        return;
      case "conversationId":
        this.conversationKnown(effect.id);
        return;
      case "rateLimits":
        ports.rateLimits.store(effect.limits);
        this.set({ rateLimits: ports.rateLimits.read() });
        return;
      case "transcriptRefresh":
        this.transcript.readSoon();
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
      case "delegation": {
        const id = this.snapshot.conversation.conversationId;
        if (id !== null) ports.storeDelegation(id, effect.label, effect.instruction, ports.clock.now());
        return;
      }
      case "refreshFiles":
        void this.refreshFiles(effect.activityId);
        return;
    }
  }

  private turnEnded(): void {
    if (this.tracker?.tracking) void this.tracker.finish();
    this.writeActivity();
    this.reports.turnCompleted(this.desiredStatus());
  }

  private conversationKnown(id: string): void {
    if (this.unsavedSettings.length > 0) {
      this.ports.requestSettings.store(this.info.repositoryPath, id, this.unsavedSettings);
      this.unsavedSettings = [];
    }
    this.reportConversation();
  }

  private reportConversation(): void {
    const id = this.snapshot.conversation.conversationId;
    if (!this.reportable || id === null || id === this.reportedId) return;
    this.reportedId = id;
    this.ports.workspace.reportConversationId(this.info.tabId, id);
  }

  private storedSettings(): RequestSetting[] {
    const id = this.snapshot.conversation.conversationId;
    return id === null ? [] : this.ports.requestSettings.read(this.info.repositoryPath, id);
  }

  private writeActivity(): void {
    this.activity.turn(this.snapshot.conversation, this.info, this.ports.clock.now());
  }

  private async refreshFiles(activityId: string): Promise<void> {
    const files = findMessage(this.snapshot.conversation, activityId)?.activity?.files ?? [];
    const hunks = await Promise.all(files.map((file) => this.ports.commands.fileHunks(this.info.repositoryPath, file.path).catch(() => null)));
    if (this.disposed) return;
    const conversation = this.snapshot.conversation;
    const message = findMessage(conversation, activityId);
    if (!message?.activity?.files) return;
    const refreshed = message.activity.files.map((file, index) => {
      const current = files[index]?.path === file.path ? hunks[index] : null;
      return current ? { ...file, hunks: current } : file;
    });
    this.setConversation(putMessage(conversation, { ...message, activity: { ...message.activity, files: refreshed } }));
  }

  private clearRateLimitError(): void {
    const { conversation, rateLimits } = this.snapshot;
    if (conversation.rateLimited && rateLimitErrorOver(rateLimits, this.ports.clock.now())) this.setConversation({ ...conversation, error: null, rateLimited: false });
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
    if (!request.preserveScroll) this.set({ scrollRequests: this.snapshot.scrollRequests + 1 });
    this.submit(request.text, { requestId: requestId ?? undefined, requestOptions: request.requestOptions });
  }

  private onCancelRequest(requestId: string | null): void {
    if (requestId === null || this.disposed) return;
    this.set({ queue: withoutRequest(this.snapshot.queue, requestId) });
    if (this.snapshot.conversation.agentRequest?.requestId === requestId) void this.stop();
  }

  // ---- the user's actions ----

  private busy(): boolean {
    const { conversation, starting, settingsChanged, steering, stopping } = this.snapshot;
    return conversation.sending || starting || conversation.pending.length > 0 || settingsChanged || steering || stopping;
  }

  /**
   * Sends the message, or queues it while Claude cannot take it. What the user types as "/plugin"
   * or "/mcp" is done here and never reaches Claude.
   */
  submit(text: string, extras: Extras = {}): "sent" | "queued" | "ignored" | "handled" {
    if (text.trim() === "" || this.snapshot.readOnly || this.disposed) return "ignored";
    if (extras.requestId === undefined && this.composerCommand(text)) return "handled";
    const message: QueuedMessage = { id: queuedId(this.snapshot.queue, this.ports.clock.now()), text, ...extras };
    if (this.busy() || this.startFailed) {
      this.set({ queue: [...this.snapshot.queue, message] });
      // A message is also the user's way of asking for another start.
      if (this.startFailed) void this.launch();
      return "queued";
    }
    void this.sendNow(message);
    return "sent";
  }

  private async sendNow(message: QueuedMessage): Promise<void> {
    if (this.snapshot.conversation.sessionEnded) {
      // The agent process ended by itself: it starts again and the message waits for it.
      this.set({ queue: [message, ...this.snapshot.queue] });
      void this.launch();
      return;
    }
    const { ports } = this;
    const options = turnOptions(this.snapshot.settings, this.snapshot.models, message.requestOptions);
    this.reportable = true;
    this.setConversation(messageSent(this.snapshot.conversation, { text: message.text, model: options.model, effort: options.effort, now: ports.clock.now(), requestId: message.requestId }));
    this.reportConversation();
    this.recordSettings({ text: message.text, model: options.model, effort: options.effort });
    this.writeActivity();
    const tracker = this.turnTracker();
    await tracker?.begin();
    if (this.disposed) return;
    try {
      await ports.commands.sendTurn({ sessionId: this.sessionId, text: message.text, options });
    } catch (failure) {
      if (this.disposed) return;
      tracker?.abandon();
      const text = errorMessage(failure);
      const request = this.snapshot.conversation.agentRequest;
      if (request) ports.bus.send(AGENT_REQUEST_COMPLETED_EVENT, { requestId: request.requestId, text: "" });
      const readOnly = readOnlyModeOf(text);
      this.setConversation(sendFailed(this.snapshot.conversation, shownErrorText(text), isRateLimitText(text)), readOnly ? { readOnly } : {});
      if (readOnly?.kind === "writer") this.transcript.follow();
    }
  }

  /** The tracker of the files a turn changes, made for the tab's folder on the first turn. */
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

  /**
   * A hunk action of a card changed the working tree: the turn's changes are read again, after
   * a refresh that may be running (it could have read the tree before the action).
   */
  refreshTurnChanges(): Promise<void> {
    if (this.disposed || !this.tracker?.tracking) return Promise.resolve();
    return this.tracker.refresh(true);
  }

  private recordSettings(setting: RequestSetting): void {
    const id = this.snapshot.conversation.conversationId;
    if (id === null) this.unsavedSettings.push(setting);
    else this.ports.requestSettings.store(this.info.repositoryPath, id, [setting]);
  }

  /** Ends the running turn: the agent process is ended and a fresh session resumes the conversation. */
  async stop(): Promise<void> {
    if (!this.snapshot.conversation.sending || this.snapshot.stopping || this.disposed) return;
    const [statusId, stopping] = statusShown(this.snapshot.conversation, STOPPING_TEXT);
    this.setConversation(stopping, { stopping: true });
    let failure: string | null = null;
    try {
      await this.ports.commands.interruptTurn({ sessionId: this.sessionId });
    } catch (error) {
      failure = errorMessage(error);
    }
    if (this.disposed) return;
    const request = this.snapshot.conversation.agentRequest;
    if (request) this.ports.bus.send(AGENT_REQUEST_COMPLETED_EVENT, { requestId: request.requestId, text: request.text });
    const stopped = statusChanged(turnInterrupted(this.snapshot.conversation), statusId, STOPPED_TEXT);
    this.hold(() => {
      this.setConversation(failure === null ? stopped : { ...stopped, error: failure }, { stopping: false, steering: false });
      this.turnEnded();
    });
    await this.launch();
  }

  /** Sends a queued message (the first unless one is named) into the running turn. */
  async steer(queuedIdToSend?: string): Promise<void> {
    const { queue, conversation, steering } = this.snapshot;
    if (!conversation.sending || steering) return;
    const message = queuedIdToSend === undefined ? queue[0] : queue.find((candidate) => candidate.id === queuedIdToSend);
    if (!message) return;
    this.set({ queue: withoutMessage(queue, message.id) });
    await this.steerText(message.text, message);
  }

  private async steerText(text: string, queued: QueuedMessage | null): Promise<void> {
    const options = turnOptions(this.snapshot.settings, this.snapshot.models, queued?.requestOptions);
    const [id, conversation] = messageSteered(this.snapshot.conversation, { text, model: options.model, effort: options.effort });
    this.setConversation(conversation, { steering: true });
    try {
      await this.ports.commands.sendTurn({ sessionId: this.sessionId, text, options });
      if (!this.disposed) this.set({ steering: false });
    } catch (failure) {
      if (this.disposed) return;
      const withdrawn = messageWithdrawn(this.snapshot.conversation, id);
      const message = errorMessage(failure);
      const queue = queued ? [queued, ...this.snapshot.queue] : this.snapshot.queue;
      this.setConversation({ ...withdrawn, error: shownErrorText(message), rateLimited: isRateLimitText(message) }, { steering: false, queue });
    }
  }

  /** "Steer instead" on a request card: the request is turned down and the text goes to Claude. */
  async steerInstead(interaction: Interaction, text: string): Promise<void> {
    if (text.trim() === "") return;
    await this.answer(interaction, interaction.kind === "input" ? CANCEL_QUESTIONS_RESULT : REJECT_RESULT);
    if (this.snapshot.conversation.sending) await this.steerText(text, null);
    else this.submit(text);
  }

  /** Answers a request; a failure leaves it pending with its error shown, and is thrown on. */
  async answer(interaction: Interaction, result: unknown): Promise<void> {
    if (this.snapshot.responding.includes(interaction.id)) return;
    const answerErrors = { ...this.snapshot.answerErrors };
    delete answerErrors[interaction.id];
    this.set({ responding: [...this.snapshot.responding, interaction.id], answerErrors });
    const done = () => this.snapshot.responding.filter((id) => id !== interaction.id);
    try {
      await this.ports.commands.respond(respondArguments(this.info.tabId, interaction, result));
      if (this.disposed) return;
      this.setConversation(interactionAnswered(this.snapshot.conversation, interaction, result, this.ports.clock.now()), { responding: done() });
    } catch (failure) {
      if (!this.disposed) this.set({ responding: done(), answerErrors: { ...this.snapshot.answerErrors, [interaction.id]: errorMessage(failure) } });
      throw failure;
    }
  }

  // ---- composer commands, the slash menu, the MCP servers and the sign-in ----

  private composerCommand(text: string): boolean {
    const plugin = parsePluginCommand(text);
    if (plugin) {
      void this.runPlugin(plugin);
      return true;
    }
    const mcp = parseMcpCommand(text);
    if (!mcp) return false;
    this.mcpPanel.command(mcp);
    return true;
  }

  /** Claude Code's plugin CLI, run beside the session; its output is the card's. */
  private async runPlugin(command: PluginCommand): Promise<void> {
    const [id, conversation] = freshId(this.snapshot.conversation, "plugin");
    if (command.kind === "help") {
      this.setConversation(putActivity(conversation, { id, kind: "plugin", output: PLUGIN_HELP_TEXT, status: "completed" }));
      return;
    }
    this.setConversation(putActivity(conversation, { id, kind: "plugin", command: command.command, output: PLUGIN_RUNNING_TEXT, status: "inProgress" }), {
      scrollRequests: this.snapshot.scrollRequests + 1,
    });
    const executablePath = this.info.executablePath;
    let done: { output: string; status: "completed" | "failed" };
    if (executablePath === null) done = { output: DISABLED_TEXT, status: "failed" };
    else {
      try {
        const output = await this.ports.commands.runPluginCommand({ executablePath, cwd: this.info.repositoryPath, operation: command.operation, target: command.target });
        done = { output: typeof output === "string" ? output : "", status: "completed" };
      } catch (failure) {
        done = { output: errorMessage(failure), status: "failed" };
      }
    }
    if (!this.disposed) this.setConversation(putActivity(this.snapshot.conversation, { id, kind: "plugin", ...done }));
  }

  /** The first opening of the slash menu loads the local commands and skills, once. */
  loadLocalCommands(): void {
    if (this.snapshot.localCommands !== null || this.snapshot.localCommandsLoading || this.disposed) return;
    this.set({ localCommandsLoading: true });
    void readLocalCommands((args) => this.ports.commands.listLocalCommands(args), "claude", this.info.repositoryPath).then((localCommands) =>
      this.set({ localCommands, localCommandsLoading: false }),
    );
  }

  /** The MCP servers card's own actions. */
  get mcp(): Pick<McpPanel, "close" | "select" | "refresh" | "act" | "reconnectDisconnected" | "wantList"> {
    return this.mcpPanel;
  }

  /** "Sign in in Terminal": Claude Code's sign-in runs in the system terminal. */
  async signIn(): Promise<void> {
    const executablePath = this.info.executablePath;
    if (executablePath === null || this.snapshot.signingIn) return;
    this.set({ signingIn: true });
    try {
      await this.ports.commands.startLogin(executablePath);
      this.set({ signingIn: false });
    } catch (failure) {
      this.set({ signingIn: false });
      this.showError(errorMessage(failure));
    }
  }

  /**
   * "Retry Claude" after the sign-in: the error goes, and a session that could not start starts
   * again (a running one takes the next message with the new sign-in).
   */
  retryAfterSignIn(): void {
    const restart = this.startFailed;
    this.startFailed = false;
    this.setConversation({ ...this.snapshot.conversation, error: null, rateLimited: false });
    if (restart) void this.launch();
  }

  /** An error of the composer (a failed attachment) in the conversation's error line. */
  reportError(message: string): void {
    this.showError(message);
  }

  removeQueued(id: string): void {
    this.set({ queue: withoutMessage(this.snapshot.queue, id) });
  }

  /** A double click moves a queued message into the editor; it is not sent while there. */
  editQueued(id: string): void {
    const message = this.snapshot.queue.find((candidate) => candidate.id === id);
    if (!message || this.snapshot.editing) return;
    this.set({ queue: withoutMessage(this.snapshot.queue, id), editing: message });
  }

  /** The edited text is submitted again; emptied, the message is discarded. */
  finishEditing(text: string): void {
    const message = this.snapshot.editing;
    if (!message) return;
    this.set({ editing: null });
    if (text.trim() !== "") this.submit(text, { requestId: message.requestId, requestOptions: message.requestOptions });
  }

  setModel(model: string): void {
    this.set({ settings: { ...this.snapshot.settings, model } });
  }

  setEffort(effort: string): void {
    this.set({ settings: { ...this.snapshot.settings, effort } });
  }

  setPermissionMode(permissionMode: string): void {
    if (permissionMode === this.snapshot.settings.permissionMode) return;
    this.changeLaunchSettings({ ...this.snapshot.settings, permissionMode });
  }

  setSessionRecap(sessionRecap: boolean): void {
    if (sessionRecap === this.snapshot.settings.sessionRecap) return;
    storeSessionRecap(sessionRecap);
    this.changeLaunchSettings({ ...this.snapshot.settings, sessionRecap });
  }

  private changeLaunchSettings(settings: ClaudeSettings): void {
    this.settingsVersion += 1;
    this.set({ settings });
  }

  /** The card of the request is on screen (or no longer). */
  setInlineVisible(requestId: string, visible: boolean): void {
    if (this.reports.cardVisible(requestId, visible)) this.publishPrompt();
  }

  // ---- state ----

  private showError(message: string, patch: Partial<ClaudeViewSnapshot> = {}): void {
    this.setConversation({ ...this.snapshot.conversation, error: shownErrorText(message), rateLimited: isRateLimitText(message) }, patch);
  }

  private setConversation(conversation: ClaudeConversation, patch: Partial<ClaudeViewSnapshot> = {}): void {
    this.set({ ...patch, conversation });
  }

  private set(patch: Partial<ClaudeViewSnapshot>): void {
    if (this.disposed) return;
    const next = { ...this.snapshot, ...patch };
    next.settingsChanged = this.settingsVersion !== this.launchedVersion;
    this.snapshot = next;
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
    const { conversation, starting, readOnly } = this.snapshot;
    this.mcpPanel.setReady(this.started && !starting && !conversation.sending && readOnly === null);
    this.publishPrompt();
    this.reportStatus();
    this.act();
  }

  /** What the new state allows: a restart the settings wait for, else the next queued message. */
  private act(): void {
    const { conversation, starting, settingsChanged, readOnly, queue, steering, stopping } = this.snapshot;
    if (!this.started || readOnly || stopping || this.startFailed) return;
    const idle = !conversation.sending && !starting && conversation.pending.length === 0;
    if (settingsChanged && idle) {
      void this.launch();
      return;
    }
    if (queue.length === 0) return;
    if (!mayDrain({ sending: conversation.sending, starting, pendingRequests: conversation.pending.length, settingsChanged, steering })) return;
    const [first, ...rest] = queue;
    this.snapshot = { ...this.snapshot, queue: rest };
    void this.sendNow(first);
  }

  private desiredStatus() {
    const { conversation, starting, queue } = this.snapshot;
    return desiredStatus({ pendingRequests: conversation.pending.length, sending: conversation.sending, startingWithQueue: starting && queue.length > 0, scheduled: conversation.scheduled });
  }

  private reportStatus(): void {
    if (this.started) this.reports.status(this.desiredStatus());
  }

  /** The first waiting request, for the column's notifications. */
  private publishPrompt(): void {
    if (this.started) this.reports.prompt(this.snapshot.conversation.pending[0] ?? null, this.info.active);
  }
}
