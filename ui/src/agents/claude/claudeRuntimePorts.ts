// What a Claude tab's runtime reaches outside itself: the backend's commands and events, the
// column's window events, the workspace it reports to, clocks, frames and the stored values.
// The window's real ones are in claudeRuntimeDefaults.ts; tests hand in fakes.
import type { AgentSessionMessages } from "../../ipc/generated/commandResults";
import type { AgentSessionActivityInput } from "../conversations/activityRecords";
import type { ConversationHunk } from "../conversation/conversationTypes";
import type { SnapshotSource } from "../conversation/turnSnapshot";
import type { AgentEventBus } from "../requests/agentEvents";
import type { PromptNotificationRequest } from "../requests/promptRequests";
import type { AgentKind, AgentTabStatus } from "../workspace/agentWorkspaceTypes";
import type { RequestSetting } from "./claudeHistory";
import type { TurnOptions } from "./claudeSettings";
import type { FrameScheduler } from "./frameBatcher";
import type { RateLimits } from "./rateLimits";

export interface ClaudeCommands {
  startSession(args: {
    sessionId: string;
    cwd: string;
    resumeSessionId: string | null;
    sessionRecap: boolean;
    permissionMode: string;
    executablePath: string | null;
  }): Promise<unknown>;
  sendTurn(args: { sessionId: string; text: string; options: TurnOptions }): Promise<unknown>;
  interruptTurn(args: { sessionId: string }): Promise<unknown>;
  respond(args: { sessionId: string; requestId: string; result: unknown }): Promise<unknown>;
  stopSession(args: { sessionId: string }): Promise<unknown>;
  sessionExists(args: { agent: "claude"; cwd: string; sessionId: string }): Promise<unknown>;
  queryModels(executablePath: string): Promise<unknown>;
  readMessages(args: { agent: AgentKind; sessionId: string; knownRevision: number | null; forceSubagentScan: boolean }): Promise<AgentSessionMessages>;
  listLocalCommands(args: { provider: "claude" | "codex"; cwd: string }): Promise<unknown>;
  /** Claude Code's plugin CLI; answers its output. */
  runPluginCommand(args: { executablePath: string; cwd: string; operation: string; target: string }): Promise<unknown>;
  queryMcpServers(args: { sessionId: string }): Promise<unknown>;
  manageMcpServer(args: { sessionId: string; name: string; action: string }): Promise<unknown>;
  /** Opens the system terminal on Claude Code's sign-in. */
  startLogin(executablePath: string): Promise<unknown>;
  /** The current hunks of a file (its unstaged patch, else its staged one); null when unreadable. */
  fileHunks(repositoryPath: string, path: string): Promise<ConversationHunk[] | null>;
}

export interface ClaudeWorkspacePort {
  reportConversationId(tabId: number, conversationId: string): void;
  reportConversationMissing(tabId: number): void;
  setTabStatus(tabId: number, status: AgentTabStatus | null): void;
  publishPrompt(tabId: number, request: PromptNotificationRequest | null): void;
  /** A turn changed the working tree of the repository. */
  repositoryChanged(repositoryPath: string): void;
}

export interface Clock {
  now(): number;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  setInterval(run: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

export interface ClaudeRuntimePorts {
  commands: ClaudeCommands;
  /** Subscribes to a backend event; answers the function that ends the subscription. */
  listen(eventName: string, handler: (payload: unknown) => void): () => void;
  bus: AgentEventBus;
  workspace: ClaudeWorkspacePort;
  clock: Clock;
  frames: FrameScheduler;
  rateLimits: { read(): RateLimits | null; store(report: RateLimits): void; subscribe(listener: () => void): () => void };
  requestSettings: { read(path: string, conversationId: string): RequestSetting[]; store(path: string, conversationId: string, added: RequestSetting[]): void };
  storeDelegation(conversationId: string, label: string, instruction: string, now: number): void;
  writeActivity(record: AgentSessionActivityInput): void;
  /** Calls back when the window becomes visible after it was hidden. */
  onWindowShown(listener: () => void): () => void;
  /** Where the turn changes read the working tree; without it no "File changes" card is kept. */
  snapshotSource?: SnapshotSource;
}
