// What an agent tab's runtime reaches outside itself, whichever the agent: the backend's
// commands and events, the column's window events, the workspace it reports to, clocks, frames
// and the stored values. Each agent adds its own commands and services; the window's real ones
// are in windowSessionPorts.ts, tests hand in fakes.
import type { CommandWrappers } from "../../ipc/commandWrappers";
import type { AgentSessionActivityInput } from "../conversations/activityRecords";
import type { SnapshotSource } from "../conversation/turnSnapshot";
import type { FrameScheduler } from "../claude/frameBatcher";
import type { RequestSetting } from "../claude/claudeHistory";
import type { RateLimits } from "../claude/rateLimits";
import type { AgentEventBus } from "../requests/agentEvents";
import type { PromptNotificationRequest } from "../requests/promptRequests";
import type { AgentTabStatus } from "../workspace/agentWorkspaceTypes";

export interface WorkspacePort {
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

/**
 * The commands the shared runtime calls under one name whichever the agent: each agent stops
 * its session with a command of its own, both ask whether a conversation exists and read its
 * transcript with the same ones. Each agent's runtime hands these in from its wrappers.
 */
export interface SessionCommands {
  stopSession: CommandWrappers["stopClaudeSession"] | CommandWrappers["stopCodexSession"];
  sessionExists: CommandWrappers["queryAgentSessionExists"];
  readMessages: CommandWrappers["readAgentSessionMessages"];
}

/** The shared names over an agent's own stop and the two commands both agents call. */
export function sessionCommands(
  stopSession: SessionCommands["stopSession"],
  shared: Pick<CommandWrappers, "queryAgentSessionExists" | "readAgentSessionMessages">,
): SessionCommands {
  return { stopSession, sessionExists: shared.queryAgentSessionExists, readMessages: shared.readAgentSessionMessages };
}

export interface SessionPorts<Commands> {
  commands: Commands;
  /** Subscribes to a backend event; answers the function that ends the subscription. */
  listen(eventName: string, handler: (payload: unknown) => void): () => void;
  bus: AgentEventBus;
  workspace: WorkspacePort;
  clock: Clock;
  frames: FrameScheduler;
  /** The agent's rate limits, shared by all its tabs. */
  rateLimits: { read(): RateLimits | null; store(report: RateLimits): void; subscribe(listener: () => void): () => void };
  requestSettings: { read(path: string, conversationId: string): RequestSetting[]; store(path: string, conversationId: string, added: RequestSetting[]): void };
  writeActivity(record: AgentSessionActivityInput): void;
  /** Calls back when the window becomes visible after it was hidden. */
  onWindowShown(listener: () => void): () => void;
  /** Where the turn changes read the working tree; without it no "File changes" card is kept. */
  snapshotSource?: SnapshotSource;
}
