// The window's side of a Claude tab's runtime: Claude Code's backend commands and the store of
// delegated tasks, around the window services every agent's tab has.
import {
  interruptClaudeTurn,
  listLocalAgentCommands,
  manageClaudeMcpServer,
  queryClaudeMcpServers,
  runClaudePluginCommand,
  startClaudeLogin,
  queryAgentSessionExists,
  queryClaudeModels,
  queryWorkingTreeFilePatch,
  readAgentSessionMessages,
  respondClaudeRequest,
  sendClaudeTurn,
  startClaudeSession,
  stopClaudeSession,
} from "../../ipc";
import { repositoryFilePath } from "../column/conversationFiles";
import type { ConversationHunk } from "../conversation/conversationTypes";
import { hunksFromPatchLines } from "../conversation/turnChanges";
import type { WorkspacePort } from "../session/sessionPorts";
import { windowSessionPorts } from "../session/windowSessionPorts";
import type { ClaudeCommands, ClaudeRuntimePorts } from "./claudeRuntimePorts";
import { storeDelegation } from "./delegationStore";

async function patchHunks(repositoryPath: string, path: string, staged: boolean): Promise<ConversationHunk[]> {
  const answer = await queryWorkingTreeFilePatch({ path: repositoryPath, filePath: path, staged, whitespace: "show", contextLines: 3, generation: 0 });
  return hunksFromPatchLines(answer.patch.lines);
}

export const claudeCommands: ClaudeCommands = {
  startClaudeSession,
  sendClaudeTurn,
  interruptClaudeTurn,
  respondClaudeRequest,
  stopClaudeSession,
  queryAgentSessionExists,
  readAgentSessionMessages,
  queryClaudeModels,
  listLocalAgentCommands,
  runClaudePluginCommand,
  queryClaudeMcpServers,
  manageClaudeMcpServer,
  startClaudeLogin,
  fileHunks: async (repositoryPath, path) => {
    // Claude's Edit and Write cards name absolute paths; the working tree is read by the
    // repository's own, and a file outside it has no hunks here.
    const filePath = repositoryFilePath(path, repositoryPath);
    if (filePath === null) return null;
    const unstaged = await patchHunks(repositoryPath, filePath, false);
    return unstaged.length > 0 ? unstaged : patchHunks(repositoryPath, filePath, true);
  },
};

export function windowRuntimePorts(workspace: WorkspacePort): ClaudeRuntimePorts {
  return { ...windowSessionPorts("claude", claudeCommands, workspace), storeDelegation };
}
