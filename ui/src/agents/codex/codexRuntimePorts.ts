// What a Codex tab's runtime reaches outside itself: the backend's Codex commands and events and
// the same window services a Claude tab uses (the column's events, the workspace, clocks, frames,
// the shared rate limits and the stored request settings and images).
import type { CodexSkillSelection, CodexTurnOptions } from "../../ipc/generated/commandArguments";
import type { AgentSessionMessages } from "../../ipc/generated/commandResults";
import type { AgentSessionActivityInput } from "../conversations/activityRecords";
import type { SnapshotSource } from "../conversation/turnSnapshot";
import type { AgentEventBus } from "../requests/agentEvents";
import type { AgentKind } from "../workspace/agentWorkspaceTypes";
import type { RequestSetting } from "../claude/claudeHistory";
import type { ClaudeWorkspacePort, Clock } from "../claude/claudeRuntimePorts";
import type { FrameScheduler } from "../claude/frameBatcher";
import type { RateLimits } from "../claude/rateLimits";

export interface CodexCommands {
  startSession(args: { sessionId: string; cwd: string; resumeThreadId: string | null; executablePath: string | null }): Promise<unknown>;
  sendTurn(args: { sessionId: string; text: string; imagePaths: string[]; options: CodexTurnOptions }): Promise<unknown>;
  steerTurn(args: { sessionId: string; turnId: string; text: string; imagePaths: string[]; skill: CodexSkillSelection | null }): Promise<unknown>;
  interruptTurn(args: { sessionId: string; turnId: string }): Promise<unknown>;
  respond(args: { sessionId: string; requestId: string | number; result: unknown }): Promise<unknown>;
  stopSession(args: { sessionId: string }): Promise<unknown>;
  refreshRateLimits(args: { sessionId: string }): Promise<unknown>;
  refreshSkills(args: { sessionId: string }): Promise<unknown>;
  removeRule(args: { commandPrefix: string[] }): Promise<unknown>;
  sessionExists(args: { agent: "codex"; cwd: string; sessionId: string }): Promise<unknown>;
  /** The local commands and skills of a folder (`list_local_agent_commands`). */
  listLocalCommands(args: { provider: "codex"; cwd: string }): Promise<unknown>;
  readMessages(args: { agent: AgentKind; sessionId: string; knownRevision: number | null; forceSubagentScan: boolean }): Promise<AgentSessionMessages>;
}

export interface CodexRuntimePorts {
  commands: CodexCommands;
  listen(eventName: string, handler: (payload: unknown) => void): () => void;
  bus: AgentEventBus;
  workspace: ClaudeWorkspacePort;
  clock: Clock;
  frames: FrameScheduler;
  rateLimits: { read(): RateLimits | null; store(report: RateLimits): void; subscribe(listener: () => void): () => void };
  requestSettings: { read(path: string, conversationId: string): RequestSetting[]; store(path: string, conversationId: string, added: RequestSetting[]): void };
  /** The image paths sent with the messages of a conversation ("vellumark:agent-session-images"). */
  images: { read(path: string, conversationId: string, text: string): string[]; store(path: string, conversationId: string, text: string, paths: readonly string[]): void };
  writeActivity(record: AgentSessionActivityInput): void;
  /** Calls back when the window becomes visible after it was hidden. */
  onWindowShown(listener: () => void): () => void;
  /** Calls back when the window gets the focus. */
  onWindowFocus(listener: () => void): () => void;
  snapshotSource?: SnapshotSource;
  /** Keeps a delegated task of a conversation for the agents of the session ("vellumark:agent-session-delegations"). */
  storeDelegation(conversationId: string, label: string, instruction: string, now: number): void;
}
