// The window's side of an agent tab's runtime, whichever the agent: the backend's events, the
// window's event bus, clocks and animation frames, the working tree and the values kept in
// local storage.
import { listenNative, queryWorkingTreeStatus } from "../../ipc";
import { animationFrames } from "../claude/frameBatcher";
import { onRateLimitsChange, readRateLimits, storeRateLimits } from "../claude/rateLimitStore";
import { readRequestSettings, storeRequestSettings } from "../claude/requestSettingsStore";
import { desktopBackend } from "../conversation/conversationBackend";
import type { SnapshotSource } from "../conversation/turnSnapshot";
import { writeAgentSessionActivity } from "../conversations/activityRecords";
import { windowEventBus } from "../requests/agentEvents";
import type { AgentKind } from "../workspace/agentWorkspaceTypes";
import type { Clock, SessionPorts, WorkspacePort } from "./sessionPorts";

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

/** The window's services for one agent's tab, around that agent's commands. */
export function windowSessionPorts<Commands>(agent: AgentKind, commands: Commands, workspace: WorkspacePort): SessionPorts<Commands> {
  return {
    commands,
    listen: (eventName, handler) => listenNative(eventName, handler),
    bus: windowEventBus(),
    workspace,
    clock: windowClock,
    frames: animationFrames,
    rateLimits: { read: () => readRateLimits(agent), store: (report) => void storeRateLimits(agent, report), subscribe: onRateLimitsChange },
    requestSettings: {
      read: (path, id) => readRequestSettings(path, agent, id),
      store: (path, id, added) => storeRequestSettings(path, agent, id, added),
    },
    writeActivity: (record) => void writeAgentSessionActivity(record),
    onWindowShown,
    snapshotSource: workingTreeSource,
  };
}
