// What a Codex tab's runtime reaches outside itself: the services every agent's runtime has
// (sessionPorts.ts), the backend's Codex commands, the stored images of sent messages and the
// window's focus.
import type { CodexSkillSelection, CodexTurnOptions } from "../../ipc/generated/commandArguments";
import type { SessionCommands, SessionPorts } from "../session/sessionPorts";

export interface CodexCommands extends SessionCommands<"codex"> {
  startSession(args: { sessionId: string; cwd: string; resumeThreadId: string | null; executablePath: string | null }): Promise<unknown>;
  sendTurn(args: { sessionId: string; text: string; imagePaths: string[]; options: CodexTurnOptions }): Promise<unknown>;
  steerTurn(args: { sessionId: string; turnId: string; text: string; imagePaths: string[]; skill: CodexSkillSelection | null }): Promise<unknown>;
  interruptTurn(args: { sessionId: string; turnId: string }): Promise<unknown>;
  respond(args: { sessionId: string; requestId: string | number; result: unknown }): Promise<unknown>;
  refreshRateLimits(args: { sessionId: string }): Promise<unknown>;
  refreshSkills(args: { sessionId: string }): Promise<unknown>;
  removeRule(args: { commandPrefix: string[] }): Promise<unknown>;
  /** The local commands and skills of a folder (`list_local_agent_commands`). */
  listLocalCommands(args: { provider: "codex"; cwd: string }): Promise<unknown>;
}

export interface CodexRuntimePorts extends SessionPorts<CodexCommands> {
  /** The image paths sent with the messages of a conversation ("vellumark:agent-session-images"). */
  images: { read(path: string, conversationId: string, text: string): string[]; store(path: string, conversationId: string, text: string, paths: readonly string[]): void };
  /** Calls back when the window gets the focus. */
  onWindowFocus(listener: () => void): () => void;
  /** Keeps a delegated task of a conversation for the agents of the session ("vellumark:agent-session-delegations"). */
  storeDelegation(conversationId: string, label: string, instruction: string, now: number): void;
}
