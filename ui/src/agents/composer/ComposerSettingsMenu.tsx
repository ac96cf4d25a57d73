// The settings under a composer: a button that reads the summary opens a panel of choices, which
// a press outside or Escape closes.
import { useCallback, useRef, useState, type ReactNode } from "react";
import { useDismiss } from "../../common/useDismiss";
import { AGENT_NAMES } from "../conversation/agentNames";
import type { AgentKind } from "../workspace/agentWorkspaceTypes";

export interface SettingChoice {
  value: string;
  label: string;
}

export function ComposerSettingsMenu({ agent, summary, children }: { agent: AgentKind; summary: string; children: ReactNode }) {
  const [open, setOpen] = useState(false);
  const panel = useRef<HTMLDivElement>(null);
  const trigger = useRef<HTMLButtonElement>(null);
  const close = useCallback(() => setOpen(false), []);
  useDismiss(panel, close, trigger.current, open);
  return (
    <div className="claude-settings">
      <button ref={trigger} type="button" className="secondary small claude-settings-button" aria-expanded={open} aria-haspopup="dialog" onClick={() => setOpen(!open)}>
        {summary}
      </button>
      {open && (
        <div ref={panel} className="claude-settings-panel" role="dialog" aria-label={`${AGENT_NAMES[agent]} settings`}>
          {children}
        </div>
      )}
    </div>
  );
}

/** One labelled choice of the panel. */
export function SettingSelect({ label, value, choices, onChange }: { label: string; value: string; choices: readonly SettingChoice[]; onChange(value: string): void }) {
  return (
    <label>
      {label}
      <select value={value} onChange={(event) => onChange(event.target.value)}>
        {choices.map((choice) => (
          <option key={choice.value} value={choice.value}>
            {choice.label}
          </option>
        ))}
      </select>
    </label>
  );
}
