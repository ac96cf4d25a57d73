// "Agents in this session": one pill per delegated agent of the conversation, working ones
// first; choosing a pill shows its status and the instruction it was given.
import { useState } from "react";
import type { RosterEntry } from "./sessionRoster";
import { UNRECORDED_INSTRUCTION } from "./sessionRoster";
import { SubagentPill } from "./SubagentPill";

export const ROSTER_TITLE = "Agents in this session";

export function AgentRoster({ entries }: { entries: readonly RosterEntry[] }) {
  const [chosen, setChosen] = useState<string | null>(null);
  if (entries.length === 0) return null;
  const shown = entries.find((entry) => entry.name === chosen) ?? null;
  return (
    <section className="agent-roster" aria-label={ROSTER_TITLE}>
      <div className="agent-roster-pills">
        <span className="agent-roster-title">{ROSTER_TITLE}</span>
        {entries.map((entry) => (
          <button
            key={entry.name}
            type="button"
            className={`agent-roster-pill${entry === shown ? " chosen" : ""}`}
            aria-pressed={entry === shown}
            onClick={() => setChosen(entry === shown ? null : entry.name)}
          >
            <SubagentPill mark={entry} />
          </button>
        ))}
      </div>
      {shown && (
        <div className="agent-roster-detail" role="status">
          <span className={`agent-roster-status status-${shown.status.toLowerCase()}`}>{shown.status}</span>
          <p className="agent-roster-instruction">{shown.instruction ?? UNRECORDED_INSTRUCTION}</p>
        </div>
      )}
    </section>
  );
}
