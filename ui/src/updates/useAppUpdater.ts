// The updater as a React state holder: one AppUpdater per page, wired to the window shell.
import { useEffect, useState, useSyncExternalStore } from "react";
import { loadOrCreateInstallIdentity } from "../about/installIdentity";
import { sendTelemetryEvent } from "../about/telemetry";
import { isNativeShell, recordUpdateCheckDiagnostic } from "../ipc";
import { checkForUpdate, downloadAndInstallUpdate, restartApplication } from "../ipc/shell";
import { AppUpdater, type AppUpdaterDeps, type AppUpdaterState } from "./appUpdater";
import { takeInstalledUpdateNotes } from "./installedNotes";

export const shellUpdaterDeps = (): AppUpdaterDeps => ({
  check: checkForUpdate,
  install: downloadAndInstallUpdate,
  restart: restartApplication,
  record: (source, outcome) => {
    if (!isNativeShell()) return;
    void Promise.resolve()
      .then(() => recordUpdateCheckDiagnostic({ source, outcome }))
      .catch(() => undefined);
  },
  report: (event, installId, optedOut) => sendTelemetryEvent(event, installId, optedOut),
  identity: loadOrCreateInstallIdentity,
  installedNotes: takeInstalledUpdateNotes,
});

export interface AppUpdaterApi {
  updater: AppUpdaterState;
  checkForUpdates: AppUpdater["checkForUpdates"];
  installUpdate: AppUpdater["installUpdate"];
  setExperimentalUpdates: AppUpdater["setExperimentalUpdates"];
  setAnalyticsOptOut: AppUpdater["setAnalyticsOptOut"];
  dismissInstalledUpdateNotes: AppUpdater["dismissInstalledUpdateNotes"];
}

// The page keeps one updater however often the holder mounts (a development double mount
// included): its identity, installed notes and start reports belong to the page's start.
let pageUpdater: AppUpdater | null = null;

export function useAppUpdater(): AppUpdaterApi {
  const [core] = useState(() => (pageUpdater ??= new AppUpdater(shellUpdaterDeps())));
  const updater = useSyncExternalStore(core.subscribe, core.getState);
  useEffect(() => {
    core.start();
    return () => core.stop();
  }, [core]);
  return {
    updater,
    checkForUpdates: core.checkForUpdates,
    installUpdate: core.installUpdate,
    setExperimentalUpdates: core.setExperimentalUpdates,
    setAnalyticsOptOut: core.setAnalyticsOptOut,
    dismissInstalledUpdateNotes: core.dismissInstalledUpdateNotes,
  };
}
