// The settings under the Claude composer: its button reads the model and the effort; the panel
// sets the model and effort of the next turn, the approval and the recap (which restart the session).
import { ComposerSettingsMenu, SettingSelect } from "../composer/ComposerSettingsMenu";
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
  const modelOptions = modelChoices(models, settings.model).map((model) => ({ value: model, label: modelLabel(model) }));
  return (
    <ComposerSettingsMenu agent="claude" summary={settingsSummary(settings)}>
      <SettingSelect label="Model" value={settings.model} choices={modelOptions} onChange={onModel} />
      <SettingSelect label="Effort" value={settings.effort} choices={EFFORTS} onChange={onEffort} />
      <SettingSelect label="Approval" value={settings.permissionMode} choices={APPROVALS} onChange={onApproval} />
      <label className="claude-settings-check">
        <input type="checkbox" checked={settings.sessionRecap} onChange={(event) => onRecap(event.target.checked)} />
        Recap
        <span className="claude-settings-note">Include session recap</span>
      </label>
    </ComposerSettingsMenu>
  );
}
