// The marks of the agent column: each agent's own sign and the timer of a scheduled turn,
// 16-unit line drawings in the current text colour.
import type { AgentKind } from "../workspace/agentWorkspaceTypes";

const LINE = { viewBox: "0 0 16 16", width: 14, height: 14, fill: "none", stroke: "currentColor", strokeWidth: 1.5, strokeLinecap: "round", strokeLinejoin: "round" } as const;

export function AgentMark({ agent }: { agent: AgentKind }) {
  if (agent === "claude") {
    // A spark of eight rays.
    return (
      <svg {...LINE} className="agent-mark is-claude" aria-hidden="true">
        <path d="M8 2v3.2M8 10.8V14M2 8h3.2M10.8 8H14M3.8 3.8l2.2 2.2M10 10l2.2 2.2M12.2 3.8L10 6M6 10l-2.2 2.2" />
      </svg>
    );
  }
  // A prompt inside a rounded frame.
  return (
    <svg {...LINE} className="agent-mark is-codex" aria-hidden="true">
      <rect x="2" y="2.5" width="12" height="11" rx="3" />
      <path d="M5 6.5L7 8l-2 1.5M8.5 10h2.5" />
    </svg>
  );
}

export function TimerMark({ title }: { title: string }) {
  return (
    <svg {...LINE} className="agent-mark is-scheduled" role="img" aria-label={title}>
      <title>{title}</title>
      <circle cx="8" cy="9" r="5" />
      <path d="M8 6.5V9l1.6 1.2M6.5 2h3" />
    </svg>
  );
}
