// The settings under the Codex composer: its button reads the model and the effort; the panel
// sets the mode, the model (which brings its default effort), the effort and the approval.
import { useCallback, useRef, useState } from "react";
import { useDismiss } from "../../common/useDismiss";
import { APPROVALS, DEFAULT_MODEL, effortChoices, MODES, settingsSummary, type CodexSettings } from "./codexSettings";
import type { CodexModel } from "./codexState";

interface Props {
  settings: CodexSettings;
  models: readonly CodexModel[];
  onMode(mode: string): void;
  onModel(model: string): void;
  onEffort(effort: string): void;
  onApproval(approval: string): void;
}

export function CodexSettingsMenu({ settings, models, onMode, onModel, onEffort, onApproval }: Props) {
  const [open, setOpen] = useState(false);
  const panel = useRef<HTMLDivElement>(null);
  const trigger = useRef<HTMLButtonElement>(null);
  const close = useCallback(() => setOpen(false), []);
  useDismiss(panel, close, trigger.current, open);
  const listed = models.some((model) => model.id === settings.model) || settings.model === DEFAULT_MODEL;
  return (
    <div className="claude-settings">
      <button ref={trigger} type="button" className="secondary small claude-settings-button" aria-expanded={open} aria-haspopup="dialog" onClick={() => setOpen(!open)}>
        {settingsSummary(settings)}
      </button>
      {open && (
        <div ref={panel} className="claude-settings-panel" role="dialog" aria-label="Codex settings">
          <label>
            Mode
            <select value={settings.collaborationMode} onChange={(event) => onMode(event.target.value)}>
              {MODES.map((mode) => (
                <option key={mode.value} value={mode.value}>
                  {mode.label}
                </option>
              ))}
            </select>
          </label>
          <label>
            Model
            <select value={settings.model} onChange={(event) => onModel(event.target.value)}>
              <option value={DEFAULT_MODEL}>Active default</option>
              {models.map((model) => (
                <option key={model.id} value={model.id}>
                  {model.displayName}
                </option>
              ))}
              {!listed && <option value={settings.model}>{settings.model}</option>}
            </select>
          </label>
          <label>
            Effort
            <select value={settings.effort} onChange={(event) => onEffort(event.target.value)}>
              {effortChoices(models, settings).map((effort) => (
                <option key={effort} value={effort}>
                  {effort}
                </option>
              ))}
            </select>
          </label>
          <label>
            Approval
            <select value={settings.approval} onChange={(event) => onApproval(event.target.value)}>
              {APPROVALS.map((approval) => (
                <option key={approval.value} value={approval.value}>
                  {approval.label}
                </option>
              ))}
            </select>
          </label>
        </div>
      )}
    </div>
  );
}
