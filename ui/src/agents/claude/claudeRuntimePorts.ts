// What a Claude tab's runtime reaches outside itself: the services every agent's runtime has
// (sessionPorts.ts), Claude Code's commands and the store of delegated tasks. The window's real
// ones are in claudeRuntimeDefaults.ts; tests hand in fakes.
import type { CommandWrappers } from "../../ipc/commandWrappers";
import type { ConversationHunk } from "../conversation/conversationTypes";
import type { SessionPorts } from "../session/sessionPorts";
import type { McpCommands } from "./mcpPanel";

export type ClaudeCommands = McpCommands &
  Pick<
    CommandWrappers,
    | "startClaudeSession"
    | "sendClaudeTurn"
    | "interruptClaudeTurn"
    | "respondClaudeRequest"
    | "stopClaudeSession"
    | "queryAgentSessionExists"
    | "readAgentSessionMessages"
    | "queryClaudeModels"
    | "listLocalAgentCommands"
    | "runClaudePluginCommand"
    | "startClaudeLogin"
  > & {
    /** The current hunks of a file (its unstaged patch, else its staged one); null when unreadable. */
    fileHunks(repositoryPath: string, path: string): Promise<ConversationHunk[] | null>;
  };

export interface ClaudeRuntimePorts extends SessionPorts<ClaudeCommands> {
  storeDelegation(conversationId: string, label: string, instruction: string, now: number): void;
}
