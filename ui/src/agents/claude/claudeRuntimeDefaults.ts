// The window's side of a Claude tab's runtime: the backend commands and events, the window's
// event bus, clocks and animation frames, and the values kept in local storage.
import {
  interruptClaudeTurn,
  listenNative,
  listLocalAgentCommands,
  manageClaudeMcpServer,
  queryClaudeMcpServers,
  runClaudePluginCommand,
  startClaudeLogin,
  queryAgentSessionExists,
  queryClaudeModels,
  queryWorkingTreeFilePatch,
  queryWorkingTreeStatus,
  readAgentSessionMessages,
  respondClaudeRequest,
  sendClaudeTurn,
  startClaudeSession,
  stopClaudeSession,
} from "../../ipc";
import { repositoryFilePath } from "../column/conversationFiles";
import { writeAgentSessionActivity } from "../conversations/activityRecords";
import type { ConversationHunk } from "../conversation/conversationTypes";
import { desktopBackend } from "../conversation/conversationBackend";
import { hunksFromPatchLines } from "../conversation/turnChanges";
import type { SnapshotSource } from "../conversation/turnSnapshot";
import { windowEventBus } from "../requests/agentEvents";
import type { ClaudeCommands, ClaudeRuntimePorts, ClaudeWorkspacePort, Clock } from "./claudeRuntimePorts";
import { storeDelegation } from "./delegationStore";
import { animationFrames } from "./frameBatcher";
import { onRateLimitsChange, readRateLimits, storeRateLimits } from "./rateLimitStore";
import { readRequestSettings, storeRequestSettings } from "./requestSettingsStore";

async function patchHunks(repositoryPath: string, path: string, staged: boolean): Promise<ConversationHunk[]> {
  const answer = await queryWorkingTreeFilePatch({ path: repositoryPath, filePath: path, staged, whitespace: "show", contextLines: 3, generation: 0 });
  return hunksFromPatchLines(answer.patch.lines);
}

export const claudeCommands: ClaudeCommands = {
  startSession: (args) => startClaudeSession(args),
  sendTurn: (args) => sendClaudeTurn(args),
  interruptTurn: (args) => interruptClaudeTurn(args),
  respond: (args) => respondClaudeRequest(args),
  stopSession: (args) => stopClaudeSession(args),
  sessionExists: (args) => queryAgentSessionExists(args),
  queryModels: (executablePath) => queryClaudeModels(executablePath),
  readMessages: (args) => readAgentSessionMessages(args),
  listLocalCommands: (args) => listLocalAgentCommands(args),
  runPluginCommand: (args) => runClaudePluginCommand(args),
  queryMcpServers: (args) => queryClaudeMcpServers(args),
  manageMcpServer: (args) => manageClaudeMcpServer(args),
  startLogin: (executablePath) => startClaudeLogin({ executablePath }),
  fileHunks: async (repositoryPath, path) => {
    // Claude's Edit and Write cards name absolute paths; the working tree is read by the
    // repository's own, and a file outside it has no hunks here.
    const filePath = repositoryFilePath(path, repositoryPath);
    if (filePath === null) return null;
    const unstaged = await patchHunks(repositoryPath, filePath, false);
    return unstaged.length > 0 ? unstaged : patchHunks(repositoryPath, filePath, true);
  },
};

/** The working tree as the turn changes read it. */
export const workingTreeSource: SnapshotSource = {
  status: async (repositoryPath) => (await queryWorkingTreeStatus(repositoryPath, 0)).entries,
  patch: (repositoryPath, filePath) => desktopBackend.readPatch(repositoryPath, filePath),
};

export const windowClock: Clock = {
  now: () => Date.now(),
  setTimeout: (run, ms) => globalThis.setTimeout(run, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
  setInterval: (run, ms) => globalThis.setInterval(run, ms),
  clearInterval: (handle) => globalThis.clearInterval(handle as ReturnType<typeof setInterval>),
};

/** Calls back when the document becomes visible again after it was hidden. */
export function onWindowShown(listener: () => void): () => void {
  if (typeof document === "undefined") return () => undefined;
  let hidden = document.visibilityState === "hidden";
  const onChange = () => {
    const nowHidden = document.visibilityState === "hidden";
    if (hidden && !nowHidden) listener();
    hidden = nowHidden;
  };
  document.addEventListener("visibilitychange", onChange);
  return () => document.removeEventListener("visibilitychange", onChange);
}

export function windowRuntimePorts(workspace: ClaudeWorkspacePort): ClaudeRuntimePorts {
  return {
    commands: claudeCommands,
    listen: (eventName, handler) => listenNative(eventName, handler),
    bus: windowEventBus(),
    workspace,
    clock: windowClock,
    frames: animationFrames,
    rateLimits: { read: () => readRateLimits("claude"), store: (report) => void storeRateLimits("claude", report), subscribe: onRateLimitsChange },
    requestSettings: {
      read: (path, id) => readRequestSettings(path, "claude", id),
      store: (path, id, added) => storeRequestSettings(path, "claude", id, added),
    },
    storeDelegation,
    writeActivity: (record) => void writeAgentSessionActivity(record),
    onWindowShown,
    snapshotSource: workingTreeSource,
  };
}
