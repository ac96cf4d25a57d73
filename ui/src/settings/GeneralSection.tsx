import { useEffect, useState } from "react";
import { AUTO_FETCH_MAX_MINUTES } from "../preferences/preferences";
import { useAppAppearanceContext } from "../shell/AppAppearanceProvider";
import { useAppSettingsContext } from "../shell/AppSettingsProvider";
import { useAppTransientUiContext } from "../shell/AppTransientUiProvider";
import { UI_SIZE_CHOICES } from "../shell/appearance";
import { useAppUpdaterContext } from "../updates/AppUpdaterProvider";
import { UpdateVersionRow } from "../updates/UpdateVersionRow";
import { SegmentedChoice, SettingsRow, Toggle } from "./SettingsRow";

const APPEARANCE_CHOICES = [
  { id: "dark" as const, label: "Dark", title: "Always use the dark appearance" },
  { id: "light" as const, label: "Light", title: "Always use the light appearance" },
  { id: "system" as const, label: "System", title: "Follow the system appearance" },
];

function AutoFetchField() {
  const { autoFetchIntervalMinutes, setAutoFetchIntervalMinutes } = useAppSettingsContext();
  const [text, setText] = useState(String(autoFetchIntervalMinutes));
  useEffect(() => setText(String(autoFetchIntervalMinutes)), [autoFetchIntervalMinutes]);
  return (
    <input
      className="number-field"
      type="number"
      min={0}
      max={AUTO_FETCH_MAX_MINUTES}
      step={1}
      aria-label="Auto-fetch interval"
      value={text}
      onChange={(event) => {
        setText(event.target.value);
        // An empty field counts as 0: automatic fetch off.
        setAutoFetchIntervalMinutes(event.target.value.trim() === "" ? 0 : event.target.value);
      }}
      onBlur={() => setText(String(autoFetchIntervalMinutes))}
    />
  );
}

export function GeneralSection() {
  const { appearance, setAppearance } = useAppAppearanceContext();
  const { uiSize, setUiSize, platform, inShell } = useAppSettingsContext();
  const { dispatch } = useAppTransientUiContext();
  const { updater, setAnalyticsOptOut } = useAppUpdaterContext();
  const version = platform.version ?? (inShell ? "Loading version..." : "—");
  return (
    <>
      <SettingsRow title="Setup" description="Detect tools and configure GitHub SSH with the guided setup.">
        <button type="button" className="secondary" onClick={() => dispatch({ type: "open-setup" })}>
          Run setup
        </button>
      </SettingsRow>
      <SettingsRow title="Appearance" description="Choose Light, Dark, or follow the system setting.">
        <SegmentedChoice options={APPEARANCE_CHOICES} value={appearance} onChange={setAppearance} />
      </SettingsRow>
      <SettingsRow title="Auto-fetch interval" description="Minutes between background fetches. Use 0 to turn it off.">
        <AutoFetchField />
      </SettingsRow>
      <SettingsRow title="Text size" description="Adjust the overall interface text scale.">
        <SegmentedChoice options={UI_SIZE_CHOICES} value={uiSize} onChange={setUiSize} />
      </SettingsRow>
      <UpdateVersionRow version={version} />
      <SettingsRow title="Usage reports" description="Send anonymous start and update reports with the install id, app version and platform.">
        <Toggle label="Send usage reports" checked={!updater.analyticsOptOut} onChange={(send) => setAnalyticsOptOut(!send)} />
      </SettingsRow>
      <SettingsRow title="About" description="Version, install id and platform.">
        {/* The about dialog takes the settings screen's place: one modal layer at a time. */}
        <button
          type="button"
          className="secondary"
          onClick={() => {
            dispatch({ type: "close-settings" });
            dispatch({ type: "open-about" });
          }}
        >
          About Vellumark
        </button>
      </SettingsRow>
    </>
  );
}
