// The settings under the composer: its button reads the model and the effort; the panel sets
// the model and effort of the next turn, the approval and the recap (which restart the session).
import { useCallback, useRef, useState } from "react";
import { useDismiss } from "../../common/useDismiss";
import { APPROVALS, EFFORTS, modelChoices, modelLabel, settingsSummary, type ClaudeSettings } from "./claudeSettings";

interface Props {
  settings: ClaudeSettings;
  models: readonly string[];
  onModel(model: string): void;
  onEffort(effort: string): void;
  onApproval(mode: string): void;
  onRecap(on: boolean): void;
}

export function ClaudeSettingsMenu({ settings, models, onModel, onEffort, onApproval, onRecap }: Props) {
  const [open, setOpen] = useState(false);
  const panel = useRef<HTMLDivElement>(null);
  const trigger = useRef<HTMLButtonElement>(null);
  const close = useCallback(() => setOpen(false), []);
  useDismiss(panel, close, trigger.current, open);
  return (
    <div className="claude-settings">
      <button ref={trigger} type="button" className="secondary small claude-settings-button" aria-expanded={open} aria-haspopup="dialog" onClick={() => setOpen(!open)}>
        {settingsSummary(settings)}
      </button>
      {open && (
        <div ref={panel} className="claude-settings-panel" role="dialog" aria-label="Claude settings">
          <label>
            Model
            <select value={settings.model} onChange={(event) => onModel(event.target.value)}>
              {modelChoices(models, settings.model).map((model) => (
                <option key={model} value={model}>
                  {modelLabel(model)}
                </option>
              ))}
            </select>
          </label>
          <label>
            Effort
            <select value={settings.effort} onChange={(event) => onEffort(event.target.value)}>
              {EFFORTS.map((effort) => (
                <option key={effort.value} value={effort.value}>
                  {effort.label}
                </option>
              ))}
            </select>
          </label>
          <label>
            Approval
            <select value={settings.permissionMode} onChange={(event) => onApproval(event.target.value)}>
              {APPROVALS.map((approval) => (
                <option key={approval.value} value={approval.value}>
                  {approval.label}
                </option>
              ))}
            </select>
          </label>
          <label className="claude-settings-check">
            <input type="checkbox" checked={settings.sessionRecap} onChange={(event) => onRecap(event.target.checked)} />
            Recap
            <span className="claude-settings-note">Include session recap</span>
          </label>
        </div>
      )}
    </div>
  );
}
