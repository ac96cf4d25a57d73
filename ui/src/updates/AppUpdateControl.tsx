// The title bar's update control: there only while an update is offered, installing, or its
// installed notes wait to be read.
import { useAppUpdaterContext } from "./AppUpdaterProvider";
import { DownloadIcon } from "./DownloadIcon";
import { InstalledNotesPopover } from "./InstalledNotesPopover";
import "./updates.css";

export function AppUpdateControl() {
  const { updater, installUpdate, dismissInstalledUpdateNotes } = useAppUpdaterContext();
  const installing = updater.status === "installing";
  const offered = updater.status === "available" && updater.update !== null;
  const notes = updater.installedUpdateNotes;
  if (!offered && !installing && !notes) return null;
  const name = installing ? "Installing update" : `Install ${updater.updateLabel ?? ""}`;
  // The version the button installs, beside its label; its name and tooltip already say it.
  const version = updater.update?.version ? updater.update.version : null;
  return (
    <div className="app-update-control">
      {(offered || installing) && (
        <button
          type="button"
          className={`titlebar-button app-update-button${installing ? " installing" : ""}`}
          aria-label={name}
          title={name}
          disabled={installing}
          onClick={() => void installUpdate()}
        >
          {installing ? <span className="spinner" aria-hidden="true" /> : <DownloadIcon />}
          <span className="app-update-label">{installing ? "Installing update" : "Install update"}</span>
          {version && (
            <span className="app-update-version" aria-hidden="true">
              {version}
            </span>
          )}
        </button>
      )}
      {notes && <InstalledNotesPopover notes={notes} onClose={dismissInstalledUpdateNotes} />}
    </div>
  );
}
