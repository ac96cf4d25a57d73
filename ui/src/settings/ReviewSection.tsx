import { AGENT_CONTEXT_TYPES, type AgentContextVisibility } from "../preferences/preferences";
import { useAppSettingsContext } from "../shell/AppSettingsProvider";
import { SettingsRow, Toggle } from "./SettingsRow";

type Mode = AgentContextVisibility["mode"];
const MODES: { id: Mode; label: string }[] = [
  { id: "hidden", label: "Hide all" },
  { id: "all", label: "Show all" },
  { id: "custom", label: "Custom…" },
];

export function ReviewSection() {
  const s = useAppSettingsContext();
  const visibility = s.agentContextVisibility;
  const chooseMode = (mode: Mode) =>
    s.setAgentContextVisibility(mode === "custom" ? { mode, types: [] } : { mode });
  const toggleType = (type: string, on: boolean) => {
    if (visibility.mode !== "custom") return;
    const types = on ? [...visibility.types, type] : visibility.types.filter((entry) => entry !== type);
    s.setAgentContextVisibility({ mode: "custom", types });
  };
  return (
    <>
      <SettingsRow title="Review markdown in rendered mode" description="Open Markdown files in the rendered Review view by default.">
        <Toggle label="Review markdown in rendered mode" checked={s.reviewMarkdownRendered} onChange={s.setReviewMarkdownRendered} />
      </SettingsRow>
      <SettingsRow title="Markdown PDF credit" description="Omit the Vellumark credit from Markdown PDF exports.">
        <Toggle
          label="Omit the Vellumark credit from Markdown PDF exports."
          checked={s.hideMarkdownPdfWatermark}
          onChange={s.setHideMarkdownPdfWatermark}
        />
      </SettingsRow>
      <SettingsRow title="Agent context visibility" description="Choose how colocated maintenance context initially appears in file diffs.">
        <select
          className="select-field"
          aria-label="Agent context visibility"
          value={visibility.mode}
          onChange={(event) => chooseMode(event.target.value as Mode)}
        >
          {MODES.map((mode) => (
            <option key={mode.id} value={mode.id}>
              {mode.label}
            </option>
          ))}
        </select>
      </SettingsRow>
      {visibility.mode === "custom" && (
        <SettingsRow title="Visible context types">
          <div className="checkbox-list">
            {AGENT_CONTEXT_TYPES.map((type) => (
              <label key={type}>
                <input type="checkbox" checked={visibility.types.includes(type)} onChange={(event) => toggleType(type, event.target.checked)} />
                {type}
              </label>
            ))}
          </div>
        </SettingsRow>
      )}
    </>
  );
}
