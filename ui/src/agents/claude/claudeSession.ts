// The runtime of one Claude tab: it starts (or resumes) the tab's Claude Code session, applies
// the session's events to the conversation, sends turns and queued messages, answers requests,
// stops turns, restarts after an approval change, takes the column's agent requests and reports
// to the workspace. It outlives the tab's view: a hidden tab keeps its session and its state.
import type { AgentMessage } from "../../ipc/generated/commandResults";
import { errorMessage } from "../../ipc/errors";
import { inlineFailureText } from "../../ipc/failurePresentation";
import { claudeEventName } from "../../ipc/events";
import type { Interaction } from "../conversation/conversationTypes";
import type { AgentTabInfo } from "../session/agentTabInfo";
import { sessionCommands } from "../session/sessionPorts";
import { AgentSessionRuntime, initialSessionSnapshot, type RequestExtras, type SessionSnapshot } from "../session/agentSessionRuntime";
import { CANCEL_QUESTIONS_RESULT, claudeSessionId, REJECT_RESULT, respondArguments } from "./claudeAnswers";
import { applyClaudeEvent, type ClaudeEvent } from "./claudeEvents";
import { joinStreamedText } from "./streamedTextRuns";
import { mayDrain, queuedId, withoutMessage, type QueuedMessage } from "./claudeQueue";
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
import { readOnlyModeOf, DISABLED_TEXT } from "./readOnlyMode";
import { readLocalCommands } from "../composer/localCommandSource";
import type { LocalAgentCommand } from "../composer/slashItems";
import { parseMcpCommand } from "./mcpServers";
import { closedMcpPanel, McpPanel, type McpPanelState } from "./mcpPanel";
import { parsePluginCommand, PLUGIN_HELP_TEXT, PLUGIN_RUNNING_TEXT, type PluginCommand } from "./pluginCommand";
import { AGENT_REQUEST_COMPLETED_EVENT } from "../../shell/windowEvents";


export type ClaudeTabInfo = AgentTabInfo;

export interface ClaudeViewSnapshot extends SessionSnapshot<ClaudeConversation, QueuedMessage> {
  settings: ClaudeSettings;
  /** An approval or recap change waits for the session to restart. */
  settingsChanged: boolean;
  models: string[];
  stopping: boolean;
  /** The local commands and skills of the slash menu; null until the menu first opens. */
  localCommands: LocalAgentCommand[] | null;
  localCommandsLoading: boolean;
  mcp: McpPanelState;
  /** "Sign in in Terminal" is opening the terminal. */
  signingIn: boolean;
}

export class ClaudeSessionController extends AgentSessionRuntime<ClaudeViewSnapshot, ClaudeEvent, ClaudeEffect, ClaudeRuntimePorts> {
  private settingsVersion = 0;
  private launchedVersion = 0;
  private launchingVersion = 0;
  private readonly mcpPanel: McpPanel;
  protected readonly disabledText = DISABLED_TEXT;

  constructor(info: ClaudeTabInfo, ports: ClaudeRuntimePorts) {
    const sessionId = claudeSessionId(info.tabId);
    const commands = sessionCommands(ports.commands.stopClaudeSession, ports.commands);
    super(info, ports, { agent: "claude", sessionId, eventName: claudeEventName(sessionId), joinDeltas: joinStreamedText, commands }, {
      ...initialSessionSnapshot(initialConversation(info.conversationId), ports.rateLimits.read()),
      settings: initialSettings(),
      settingsChanged: false,
      models: [],
      stopping: false,
      localCommands: null,
      localCommandsLoading: false,
      mcp: closedMcpPanel,
      signingIn: false,
    });
    this.mcpPanel = new McpPanel(this.sessionId, ports.commands, (mcp) => this.set({ mcp }));
  }

  protected conversationId(): string | null {
    return this.snapshot.conversation.conversationId;
  }

  protected forgetConversationId(): void {
    this.setConversation({ ...this.snapshot.conversation, conversationId: null });
  }

  protected mergeTranscript(messages: AgentMessage[]): void {
    this.setConversation({ ...this.snapshot.conversation, messages: mergeClaudeTranscript(this.snapshot.conversation.messages, messages) });
  }

  protected isDelta(event: ClaudeEvent): boolean {
    return event.kind === "message/delta";
  }

  protected applyEvent(conversation: ClaudeConversation, event: ClaudeEvent, now: number) {
    return applyClaudeEvent(conversation, event, { now, requestSettings: () => this.storedSettings() });
  }

  // ---- life ----

  protected onStart(): void {
    void this.loadModels();
  }

  protected executableChanged(): void {
    void this.loadModels();
  }

  private async loadModels(): Promise<void> {
    const path = this.info.executablePath;
    if (path === null) return this.set({ models: [] });
    try {
      const models = modelsOf(await this.ports.commands.queryClaudeModels(path));
      if (!this.disposed && path === this.info.executablePath) this.set({ models });
    } catch {
      // Without a list the menu offers the active default only.
      if (!this.disposed) this.set({ models: [] });
    }
  }

  protected startSession(conversationId: string | null, executablePath: string): Promise<unknown> {
    const { settings } = this.snapshot;
    return this.ports.commands.startClaudeSession({
      sessionId: this.sessionId,
      cwd: this.info.repositoryPath,
      resumeSessionId: conversationId,
      sessionRecap: settings.sessionRecap,
      permissionMode: settings.permissionMode,
      executablePath,
    });
  }

  protected launchBegins(): void {
    this.launchingVersion = this.settingsVersion;
  }

  protected launchSucceeded(): void {
    this.launchedVersion = this.launchingVersion;
  }

  // ---- events ----

  protected run(effect: ClaudeEffect): void {
    const { ports } = this;
    switch (effect.kind) {
      case "respond":
        ports.commands.respondClaudeRequest({ sessionId: this.sessionId, requestId: effect.requestId, result: effect.result }).catch((failure: unknown) => this.showError(inlineFailureText(failure)));
        return;
      case "transcriptRefresh":
        this.transcript.readSoon();
        return;
      case "delegation": {
        const id = this.snapshot.conversation.conversationId;
        if (id !== null) ports.storeDelegation(id, effect.label, effect.instruction, ports.clock.now());
        return;
      }
      case "refreshFiles":
        void this.refreshFiles(effect.activityId);
        return;
      default:
        this.runShared(effect);
    }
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

  // ---- the user's actions ----

  private busy(): boolean {
    const { conversation, starting, settingsChanged, steering, stopping } = this.snapshot;
    return conversation.sending || starting || conversation.pending.length > 0 || settingsChanged || steering || stopping;
  }

  /**
   * Sends the message, or queues it while Claude cannot take it. What the user types as "/plugin"
   * or "/mcp" is done here and never reaches Claude.
   */
  submit(text: string, extras: RequestExtras = {}): "sent" | "queued" | "ignored" | "handled" {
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
    this.recordSent({ text: message.text, model: options.model, effort: options.effort });
    this.writeActivity();
    const tracker = this.turnTracker();
    await tracker?.begin();
    if (this.disposed) return;
    try {
      await ports.commands.sendClaudeTurn({ sessionId: this.sessionId, text: message.text, options });
    } catch (failure) {
      if (this.disposed) return;
      tracker?.abandon();
      const text = errorMessage(failure);
      const request = this.snapshot.conversation.agentRequest;
      if (request) ports.bus.send(AGENT_REQUEST_COMPLETED_EVENT, { requestId: request.requestId, text: "" });
      const readOnly = readOnlyModeOf(text);
      this.setConversation(sendFailed(this.snapshot.conversation, shownErrorText(inlineFailureText(failure)), isRateLimitText(text)), readOnly ? { readOnly } : {});
      if (readOnly?.kind === "writer") this.transcript.follow();
    }
  }

  /** Ends the running turn: the agent process is ended and a fresh session resumes the conversation. */
  async stop(): Promise<void> {
    if (!this.snapshot.conversation.sending || this.snapshot.stopping || this.disposed) return;
    const [statusId, stopping] = statusShown(this.snapshot.conversation, STOPPING_TEXT);
    this.setConversation(stopping, { stopping: true });
    let failure: string | null = null;
    try {
      await this.ports.commands.interruptClaudeTurn({ sessionId: this.sessionId });
    } catch (error) {
      failure = inlineFailureText(error);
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
      await this.ports.commands.sendClaudeTurn({ sessionId: this.sessionId, text, options });
      if (!this.disposed) this.set({ steering: false });
    } catch (failure) {
      if (this.disposed) return;
      const withdrawn = messageWithdrawn(this.snapshot.conversation, id);
      const message = errorMessage(failure);
      const queue = queued ? [queued, ...this.snapshot.queue] : this.snapshot.queue;
      this.setConversation({ ...withdrawn, error: shownErrorText(inlineFailureText(failure)), rateLimited: isRateLimitText(message) }, { steering: false, queue });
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
      await this.ports.commands.respondClaudeRequest(respondArguments(this.info.tabId, interaction, result));
      if (this.disposed) return;
      this.setConversation(interactionAnswered(this.snapshot.conversation, interaction, result, this.ports.clock.now()), { responding: done() });
    } catch (failure) {
      if (!this.disposed) this.set({ responding: done(), answerErrors: { ...this.snapshot.answerErrors, [interaction.id]: inlineFailureText(failure) } });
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
        const output = await this.ports.commands.runClaudePluginCommand({ executablePath, cwd: this.info.repositoryPath, operation: command.operation, target: command.target });
        done = { output: typeof output === "string" ? output : "", status: "completed" };
      } catch (failure) {
        done = { output: inlineFailureText(failure), status: "failed" };
      }
    }
    if (!this.disposed) this.setConversation(putActivity(this.snapshot.conversation, { id, kind: "plugin", ...done }));
  }

  /** The first opening of the slash menu loads the local commands and skills, once. */
  loadLocalCommands(): void {
    if (this.snapshot.localCommands !== null || this.snapshot.localCommandsLoading || this.disposed) return;
    this.set({ localCommandsLoading: true });
    void readLocalCommands((args) => this.ports.commands.listLocalAgentCommands(args), "claude", this.info.repositoryPath).then((localCommands) =>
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
      await this.ports.commands.startClaudeLogin({ executablePath });
      this.set({ signingIn: false });
    } catch (failure) {
      this.set({ signingIn: false });
      this.showError(inlineFailureText(failure));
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

  // ---- state ----

  protected adjusted(next: ClaudeViewSnapshot): ClaudeViewSnapshot {
    return { ...next, settingsChanged: this.settingsVersion !== this.launchedVersion };
  }

  protected beforeSettle(): void {
    const { conversation, starting, readOnly } = this.snapshot;
    this.mcpPanel.setReady(this.started && !starting && !conversation.sending && readOnly === null);
  }

  /** What the new state allows: a restart the settings wait for, else the next queued message. */
  protected act(): void {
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

  protected scheduled(): boolean {
    return this.snapshot.conversation.scheduled;
  }
}
