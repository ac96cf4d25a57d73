// The settings under the Codex composer: its button reads the model and the effort; the panel
// sets the mode, the model (which brings its default effort), the effort and the approval.
import { ComposerSettingsMenu, SettingSelect } from "../composer/ComposerSettingsMenu";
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
  const listed = models.some((model) => model.id === settings.model) || settings.model === DEFAULT_MODEL;
  const modelOptions = [
    { value: DEFAULT_MODEL, label: "Active default" },
    ...models.map((model) => ({ value: model.id, label: model.displayName })),
    ...(listed ? [] : [{ value: settings.model, label: settings.model }]),
  ];
  const effortOptions = effortChoices(models, settings).map((effort) => ({ value: effort, label: effort }));
  return (
    <ComposerSettingsMenu agent="codex" summary={settingsSummary(settings)}>
      <SettingSelect label="Mode" value={settings.collaborationMode} choices={MODES} onChange={onMode} />
      <SettingSelect label="Model" value={settings.model} choices={modelOptions} onChange={onModel} />
      <SettingSelect label="Effort" value={settings.effort} choices={effortOptions} onChange={onEffort} />
      <SettingSelect label="Approval" value={settings.approval} choices={APPROVALS} onChange={onApproval} />
    </ComposerSettingsMenu>
  );
}
