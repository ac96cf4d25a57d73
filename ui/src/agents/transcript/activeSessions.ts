// The running sessions of an agent as the start surface lists them: this tab's own first ("This
// session"), each with its folder's name, its conversation id (or that it is still starting) and
// its process id.
import type { AgentRuntimeSession } from "../../ipc/generated/commandResults";
import type { AgentKind } from "../workspace/agentWorkspaceTypes";

export const ACTIVE_SESSIONS_POLL_MS = 2000;

export interface ActiveSessionRow {
  key: string;
  name: string;
  origin: string;
  session: string;
  pid: string;
}

export function activeSessionRows(sessions: readonly AgentRuntimeSession[], provider: AgentKind, ownRuntimeId: string | null, originName: (cwd: string) => string): ActiveSessionRow[] {
  const rows = sessions
    .filter((session) => session.provider === provider)
    .map((session) => ({
      key: session.runtimeSessionId,
      name: session.runtimeSessionId === ownRuntimeId ? "This session" : session.runtimeSessionId,
      origin: originName(session.cwd),
      session: session.agentSessionId ? `Session ID: ${session.agentSessionId}` : "Starting session…",
      pid: `PID ${session.pid}`,
    }));
  return [...rows.filter((row) => row.name === "This session"), ...rows.filter((row) => row.name !== "This session")];
}
