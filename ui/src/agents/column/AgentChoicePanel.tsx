// The agent choice for a repository: which terminal-native agent to use, with what it may do.
// A press outside the panel dismisses it like "Not now".
import { useEffect, useRef } from "react";
import type { AgentKind } from "../workspace/agentWorkspaceTypes";
import { AgentMark } from "./agentIcons";

export const CHOICE_TITLE = "Open an agent session";
export const CHOICE_TEXT = "Choose which terminal-native agent to resume for this repository.";
export const CHOICE_DISCLOSURE =
  "The agent runs as a local terminal process in this repository. It can read and change files, run commands, and use tools or credentials available to your shell. Vellumark sends review context only when you ask it to.";

const CHOICES: { agent: AgentKind; label: string }[] = [
  { agent: "claude", label: "Claude" },
  { agent: "codex", label: "Codex" },
];

export function AgentChoicePanel({
  available,
  onChoose,
  onDismiss,
}: {
  available: { claude: boolean; codex: boolean };
  onChoose: (agent: AgentKind) => void;
  onDismiss: () => void;
}) {
  const panel = useRef<HTMLDivElement>(null);
  const dismiss = useRef(onDismiss);
  dismiss.current = onDismiss;
  useEffect(() => {
    const onPress = (event: PointerEvent) => {
      const target = event.target as Node | null;
      if (target && panel.current?.contains(target)) return;
      dismiss.current();
    };
    window.addEventListener("pointerdown", onPress, true);
    return () => window.removeEventListener("pointerdown", onPress, true);
  }, []);
  return (
    <div ref={panel} className="agent-choice-panel" role="dialog" aria-labelledby="agent-choice-title" aria-describedby="agent-choice-text">
      <h2 id="agent-choice-title" className="agent-choice-title">
        {CHOICE_TITLE}
      </h2>
      <p id="agent-choice-text" className="agent-choice-text">
        {CHOICE_TEXT}
      </p>
      <p className="agent-choice-disclosure">{CHOICE_DISCLOSURE}</p>
      <div className="agent-choice-buttons">
        {CHOICES.filter((choice) => available[choice.agent]).map((choice) => (
          <button key={choice.agent} type="button" className="agent-choice-button secondary" data-agent={choice.agent} onClick={() => onChoose(choice.agent)}>
            <AgentMark agent={choice.agent} />
            {choice.label}
          </button>
        ))}
        <button type="button" className="agent-choice-later secondary" onClick={onDismiss}>
          Not now
        </button>
      </div>
    </div>
  );
}
