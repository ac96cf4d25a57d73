// What a Codex tab's runtime reaches outside itself: the services every agent's runtime has
// (sessionPorts.ts), the backend's Codex commands, the stored images of sent messages and the
// window's focus.
import type { CommandWrappers } from "../../ipc/commandWrappers";
import type { SessionPorts } from "../session/sessionPorts";

export type CodexCommands = Pick<
  CommandWrappers,
  | "startCodexSession"
  | "sendCodexTurn"
  | "steerCodexTurn"
  | "interruptCodexTurn"
  | "respondCodexRequest"
  | "stopCodexSession"
  | "refreshCodexRateLimits"
  | "refreshCodexSkills"
  | "removeCodexExecPolicyRule"
  | "queryAgentSessionExists"
  | "readAgentSessionMessages"
  | "listLocalAgentCommands"
>;

export interface CodexRuntimePorts extends SessionPorts<CodexCommands> {
  /** The image paths sent with the messages of a conversation ("vellumark:agent-session-images"). */
  images: { read(path: string, conversationId: string, text: string): string[]; store(path: string, conversationId: string, text: string, paths: readonly string[]): void };
  /** Calls back when the window gets the focus. */
  onWindowFocus(listener: () => void): () => void;
  /** Keeps a delegated task of a conversation for the agents of the session ("vellumark:agent-session-delegations"). */
  storeDelegation(conversationId: string, label: string, instruction: string, now: number): void;
}
