// The window's side of a Codex tab's runtime: the backend's Codex commands and events, and the
// window services the Claude tabs use as well.
import {
  interruptCodexTurn,
  listLocalAgentCommands,
  listenNative,
  queryAgentSessionExists,
  readAgentSessionMessages,
  refreshCodexRateLimits,
  refreshCodexSkills,
  removeCodexExecPolicyRule,
  respondCodexRequest,
  sendCodexTurn,
  startCodexSession,
  steerCodexTurn,
  stopCodexSession,
} from "../../ipc";
import { writeAgentSessionActivity } from "../conversations/activityRecords";
import { windowEventBus } from "../requests/agentEvents";
import { onWindowShown, windowClock, workingTreeSource } from "../claude/claudeRuntimeDefaults";
import type { ClaudeWorkspacePort } from "../claude/claudeRuntimePorts";
import { animationFrames } from "../claude/frameBatcher";
import { onRateLimitsChange, readRateLimits, storeRateLimits } from "../claude/rateLimitStore";
import { storeDelegation } from "../claude/delegationStore";
import { readRequestSettings, storeRequestSettings } from "../claude/requestSettingsStore";
import type { CodexCommands, CodexRuntimePorts } from "./codexRuntimePorts";
import { readSessionImages, storeSessionImages } from "./sessionImagesStore";

export const codexCommands: CodexCommands = {
  startSession: (args) => startCodexSession(args),
  sendTurn: (args) => sendCodexTurn(args),
  steerTurn: (args) => steerCodexTurn(args),
  interruptTurn: (args) => interruptCodexTurn(args),
  respond: (args) => respondCodexRequest(args),
  stopSession: (args) => stopCodexSession(args),
  refreshRateLimits: (args) => refreshCodexRateLimits(args),
  refreshSkills: (args) => refreshCodexSkills(args),
  removeRule: (args) => removeCodexExecPolicyRule(args),
  sessionExists: (args) => queryAgentSessionExists(args),
  readMessages: (args) => readAgentSessionMessages(args),
  listLocalCommands: (args) => listLocalAgentCommands(args),
};

function onWindowFocus(listener: () => void): () => void {
  if (typeof window === "undefined") return () => undefined;
  window.addEventListener("focus", listener);
  return () => window.removeEventListener("focus", listener);
}

export function codexRuntimePorts(workspace: ClaudeWorkspacePort): CodexRuntimePorts {
  return {
    commands: codexCommands,
    listen: (eventName, handler) => listenNative(eventName, handler),
    bus: windowEventBus(),
    workspace,
    clock: windowClock,
    frames: animationFrames,
    rateLimits: { read: () => readRateLimits("codex"), store: (report) => void storeRateLimits("codex", report), subscribe: onRateLimitsChange },
    requestSettings: {
      read: (path, id) => readRequestSettings(path, "codex", id),
      store: (path, id, added) => storeRequestSettings(path, "codex", id, added),
    },
    images: { read: readSessionImages, store: storeSessionImages },
    writeActivity: (record) => void writeAgentSessionActivity(record),
    onWindowShown,
    onWindowFocus,
    snapshotSource: workingTreeSource,
    storeDelegation,
  };
}
