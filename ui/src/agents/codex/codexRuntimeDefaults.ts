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
  startCodexSession,
  sendCodexTurn,
  steerCodexTurn,
  interruptCodexTurn,
  respondCodexRequest,
  stopCodexSession,
  refreshCodexRateLimits,
  refreshCodexSkills,
  removeCodexExecPolicyRule,
  queryAgentSessionExists,
  readAgentSessionMessages,
  listLocalAgentCommands,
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
