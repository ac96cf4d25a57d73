// The agent's running sessions on the start surface, asked for every two seconds while shown;
// a failed answer keeps what was shown.
import { useContext, useEffect, useState } from "react";
import { queryActiveAgentSessions } from "../../ipc";
import type { AgentRuntimeSession } from "../../ipc/generated/commandResults";
import { ConversationOriginContext, EMPTY_ORIGIN_NAME } from "../conversation/conversationOrigin";
import { isEmptyOriginPath } from "../workspace/emptyOrigin";
import type { AgentKind } from "../workspace/agentWorkspaceTypes";
import { ACTIVE_SESSIONS_POLL_MS, activeSessionRows } from "./activeSessions";

const lastSegment = (path: string) => path.split(/[\\/]/).filter(Boolean).pop() ?? path;

export function ActiveSessions({ agent }: { agent: AgentKind }) {
  const origin = useContext(ConversationOriginContext);
  const [sessions, setSessions] = useState<AgentRuntimeSession[]>([]);
  useEffect(() => {
    let alive = true;
    const ask = () =>
      void queryActiveAgentSessions().then(
        (answer) => alive && Array.isArray(answer) && setSessions(answer),
        () => undefined,
      );
    ask();
    const timer = window.setInterval(ask, ACTIVE_SESSIONS_POLL_MS);
    return () => {
      alive = false;
      window.clearInterval(timer);
    };
  }, []);
  const nameOf = (cwd: string) => (isEmptyOriginPath(cwd) ? EMPTY_ORIGIN_NAME : (origin?.choices.find((choice) => choice.path === cwd)?.name ?? (cwd === origin?.path ? origin.name : lastSegment(cwd))));
  const rows = activeSessionRows(sessions, agent, origin?.runtimeSessionId ?? null, nameOf);
  if (rows.length === 0) return null;
  return (
    <ul className="agent-active-sessions" aria-label="Active sessions">
      {rows.map((row) => (
        <li key={row.key}>
          <strong>{row.name}</strong> <span>{row.origin}</span> <span>{row.session}</span> <span>{row.pid}</span>
        </li>
      ))}
    </ul>
  );
}
