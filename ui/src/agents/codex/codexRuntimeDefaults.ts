// The window's side of a Codex tab's runtime: the backend's Codex commands, the stored images and
// the window's focus, around the window services every agent's tab has.
import {
  interruptCodexTurn,
  listLocalAgentCommands,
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
import type { WorkspacePort } from "../session/sessionPorts";
import { windowSessionPorts } from "../session/windowSessionPorts";
import { storeDelegation } from "../claude/delegationStore";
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

export function codexRuntimePorts(workspace: WorkspacePort): CodexRuntimePorts {
  return {
    ...windowSessionPorts("codex", codexCommands, workspace),
    images: { read: readSessionImages, store: storeSessionImages },
    onWindowFocus,
    storeDelegation,
  };
}
