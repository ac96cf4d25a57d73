// A Claude tab's runtime with everything outside it played by the test: commands answer what
// the test says (at once, or when it lets them), backend events and window events are emitted
// by hand, timers and animation frames run when told.
import { CommandError } from "../../ipc/errors";
import type { AgentSessionMessages, PatchLine, WorkingTreeStatusEntry } from "../../ipc/generated/commandResults";
import type { AgentEventBus } from "../requests/agentEvents";
import type { PromptNotificationRequest } from "../requests/promptRequests";
import type { AgentTabStatus } from "../workspace/agentWorkspaceTypes";
import type { ClaudeEvent } from "./claudeEvents";
import type { CodexCommands } from "../codex/codexRuntimePorts";
import type { ClaudeCommands, ClaudeRuntimePorts } from "./claudeRuntimePorts";
import { ClaudeSessionController, type ClaudeTabInfo } from "./claudeSession";
import { mergeRateLimits, type RateLimits } from "./rateLimits";

/** The commands of both agents' tabs, by the wrappers' names. */
type FakeCommands = ClaudeCommands & CodexCommands;
export type CommandName = keyof FakeCommands;
type Answered<Name extends CommandName> = Awaited<ReturnType<FakeCommands[Name]>>;

/** What a command answers: its whole record, an Error that fails it with its message, or a function of its arguments. */
export type Answer<Name extends CommandName> = Answered<Name> | Error | ((args: Parameters<FakeCommands[Name]>[0]) => Answered<Name>);

const CLAUDE_COMMANDS: (keyof ClaudeCommands)[] = [
  "startClaudeSession",
  "sendClaudeTurn",
  "interruptClaudeTurn",
  "respondClaudeRequest",
  "stopClaudeSession",
  "queryAgentSessionExists",
  "queryClaudeModels",
  "readAgentSessionMessages",
  "fileHunks",
  "listLocalAgentCommands",
  "runClaudePluginCommand",
  "queryClaudeMcpServers",
  "manageClaudeMcpServer",
  "startClaudeLogin",
];

export interface Call {
  name: CommandName;
  args: unknown;
}

interface Gate {
  resolve(value?: unknown): void;
  reject(error: unknown): void;
}

export class FakeClaudeWorld {
  readonly calls: Call[] = [];
  readonly sentEvents: { name: string; detail: unknown }[] = [];
  readonly statuses: (AgentTabStatus | null)[] = [];
  readonly reported: string[] = [];
  readonly prompts: (PromptNotificationRequest | null)[] = [];
  readonly activities: unknown[] = [];
  missingReported = 0;
  /** Answers by command; a function is called with the arguments. */
  readonly answers: { [Name in CommandName]?: Answer<Name> } = {
    queryAgentSessionExists: true,
    queryClaudeModels: ["claude-opus-4-1", "claude-haiku-4-5"],
    readAgentSessionMessages: { revision: 1, messages: [] },
  };
  /** Commands that wait for the test to let them finish. */
  readonly held = new Set<CommandName>();
  private readonly gates: { name: CommandName; gate: Gate }[] = [];
  protected readonly backend = new Map<string, (payload: unknown) => void>();
  private readonly windowHandlers = new Map<string, Set<(detail: unknown) => void>>();
  private timers: { id: number; at: number; run: () => void; every: number | null }[] = [];
  private frames: (() => void)[] = [];
  private nextTimer = 1;
  time = 1_000;
  limits: RateLimits | null = null;
  listenedBeforeStart = false;
  /** The working tree the turn changes read, when the test gives one. */
  tree: { entries: WorkingTreeStatusEntry[]; patches: Record<string, PatchLine[]> } | null = null;
  readonly changedRepositories: string[] = [];

  protected call(name: CommandName, args: unknown): Promise<unknown> {
    this.calls.push({ name, args });
    if (name === "startClaudeSession" || name === "startCodexSession") this.listenedBeforeStart = this.backend.size > 0;
    if (this.held.has(name)) return new Promise((resolve, reject) => this.gates.push({ name, gate: { resolve, reject } }));
    const answer = this.answers[name];
    // A backend error keeps its kind, as the bridge hands it over; any other error is its message.
    if (answer instanceof CommandError) return Promise.reject(answer);
    if (answer instanceof Error) return Promise.reject(answer.message);
    return Promise.resolve(typeof answer === "function" ? (answer as (args: unknown) => unknown)(args) : answer);
  }

  /** Lets the oldest held call of the command finish (or fail with a message). */
  async release(name: CommandName, failure?: string): Promise<void> {
    const index = this.gates.findIndex((entry) => entry.name === name);
    if (index < 0) throw new Error(`no held ${name}`);
    const [{ gate }] = this.gates.splice(index, 1);
    if (failure === undefined) gate.resolve(null);
    else gate.reject(failure);
    await settle();
  }

  named(name: CommandName): unknown[] {
    return this.calls.filter((call) => call.name === name).map((call) => call.args);
  }

  emit(event: ClaudeEvent): void {
    this.backend.get(`vellumark:claude-event:${event.sessionId}`)?.(event);
  }

  sendWindow(name: string, detail: unknown): void {
    for (const handler of [...(this.windowHandlers.get(name) ?? [])]) handler(detail);
  }

  windowEvents(name: string): unknown[] {
    return this.sentEvents.filter((event) => event.name === name).map((event) => event.detail);
  }

  runFrame(): void {
    const frames = this.frames;
    this.frames = [];
    for (const run of frames) run();
  }

  async advance(ms: number): Promise<void> {
    const end = this.time + ms;
    for (;;) {
      const due = this.timers.filter((timer) => timer.at <= end).sort((left, right) => left.at - right.at)[0];
      if (!due) break;
      this.time = due.at;
      if (due.every === null) this.timers = this.timers.filter((timer) => timer !== due);
      else due.at += due.every;
      due.run();
      await settle();
    }
    this.time = end;
  }

  ports(): ClaudeRuntimePorts {
    const commands = Object.fromEntries(
      CLAUDE_COMMANDS.map((name) => [name, (...args: unknown[]) => this.call(name, args.length > 1 ? args : args[0])]),
    ) as unknown as ClaudeCommands;
    const bus: AgentEventBus = {
      send: (name, detail) => this.sentEvents.push({ name, detail }),
      listen: (name, handler) => {
        const set = this.windowHandlers.get(name) ?? new Set();
        set.add(handler);
        this.windowHandlers.set(name, set);
        return () => set.delete(handler);
      },
    };
    const addTimer = (run: () => void, ms: number, every: number | null) => {
      const id = this.nextTimer++;
      this.timers.push({ id, at: this.time + ms, run, every });
      return id;
    };
    const removeTimer = (handle: unknown) => {
      this.timers = this.timers.filter((timer) => timer.id !== handle);
    };
    return {
      commands,
      listen: (name, handler) => {
        this.backend.set(name, handler);
        return () => this.backend.delete(name);
      },
      bus,
      workspace: {
        reportConversationId: (_tab, id) => this.reported.push(id),
        reportConversationMissing: () => (this.missingReported += 1),
        setTabStatus: (_tab, status) => this.statuses.push(status),
        publishPrompt: (_tab, request) => this.prompts.push(request),
        repositoryChanged: (path) => this.changedRepositories.push(path),
      },
      clock: {
        now: () => this.time,
        setTimeout: (run, ms) => addTimer(run, ms, null),
        clearTimeout: removeTimer,
        setInterval: (run, ms) => addTimer(run, ms, ms),
        clearInterval: removeTimer,
      },
      frames: {
        request: (run) => {
          this.frames.push(run);
          return this.frames.length;
        },
        cancel: () => {
          this.frames = [];
        },
      },
      rateLimits: {
        read: () => this.limits,
        store: (report) => {
          this.limits = mergeRateLimits(this.limits, report);
        },
        subscribe: () => () => undefined,
      },
      requestSettings: { read: () => [], store: () => undefined },
      storeDelegation: () => undefined,
      writeActivity: (record) => this.activities.push(record),
      onWindowShown: () => () => undefined,
      snapshotSource: this.tree
        ? {
            status: async () => {
              this.calls.push({ name: "snapshotStatus" as CommandName, args: null });
              return this.tree?.entries ?? [];
            },
            patch: async (_path, filePath) => this.tree?.patches[filePath] ?? [],
          }
        : undefined,
    };
  }
}

/** Lets pending promise callbacks run. */
export async function settle(): Promise<void> {
  for (let round = 0; round < 10; round += 1) await Promise.resolve();
}

export const TAB: ClaudeTabInfo = { tabId: 7, repositoryPath: "/repo", conversationId: null, executablePath: "/usr/bin/claude", active: true, alias: null, emptyOrigin: false };

export async function startedRuntime(world: FakeClaudeWorld, info: Partial<ClaudeTabInfo> = {}): Promise<ClaudeSessionController> {
  const controller = new ClaudeSessionController({ ...TAB, ...info }, world.ports());
  controller.start();
  await settle();
  return controller;
}

export const emptyTranscript: AgentSessionMessages = { revision: 1, messages: [] };
