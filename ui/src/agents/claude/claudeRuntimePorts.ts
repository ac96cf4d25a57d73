// What a Claude tab's runtime reaches outside itself: the services every agent's runtime has
// (sessionPorts.ts), Claude Code's commands and the store of delegated tasks. The window's real
// ones are in claudeRuntimeDefaults.ts; tests hand in fakes.
import type { ConversationHunk } from "../conversation/conversationTypes";
import type { SessionCommands, SessionPorts } from "../session/sessionPorts";
import type { TurnOptions } from "./claudeSettings";

export interface ClaudeCommands extends SessionCommands<"claude"> {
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
  queryModels(executablePath: string): Promise<unknown>;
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

export interface ClaudeRuntimePorts extends SessionPorts<ClaudeCommands> {
  storeDelegation(conversationId: string, label: string, instruction: string, now: number): void;
}
