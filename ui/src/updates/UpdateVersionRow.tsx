// The settings screen's "Version" row: the running version, the check or install button and
// the updater's status line.
import { Icon } from "../common/icons";
import { SettingsRow } from "../settings/SettingsRow";
import { useAppUpdaterContext } from "./AppUpdaterProvider";
import { DownloadIcon } from "./DownloadIcon";
import { updateStatusLine } from "./updateTexts";
import "./updates.css";

export function UpdateVersionRow({ version }: { version: string }) {
  const { updater, checkForUpdates, installUpdate } = useAppUpdaterContext();
  const { status } = updater;
  const offered = status === "available" && updater.update !== null;
  const busy = status === "checking" || status === "installing";
  return (
    <SettingsRow
      title="Version"
      description={
        <>
          <span className="settings-version">{version}</span>
          <span className={`update-status-line${status === "error" ? " is-error" : ""}`} role="status" data-update-status={status}>
            {updateStatusLine(status, updater.updateLabel, updater.error)}
          </span>
        </>
      }
    >
      {offered ? (
        <button type="button" className="secondary" disabled={busy} onClick={() => void installUpdate()}>
          <DownloadIcon />
          Install now
        </button>
      ) : (
        <button type="button" className="secondary" disabled={busy} onClick={() => void checkForUpdates("manual")}>
          {status === "checking" ? <span className="spinner" aria-hidden="true" /> : <Icon name="refresh" />}
          Check for updates
        </button>
      )}
    </SettingsRow>
  );
}
