import { useEffect, useState } from "react";
import { appDiagnosticsLogPath, configureGitReadBackend, openAppDiagnosticsLog, queryGitReadBackend } from "../ipc";
import { useAppSettingsContext } from "../shell/AppSettingsProvider";
import { useAppUpdaterContext } from "../updates/AppUpdaterProvider";
import {
  checkReadBackendStatus,
  diagnosticsDescription,
  READ_BACKEND_READ_FAILED,
  READ_BACKEND_SAVE_FAILED,
  type ReadBackendStatus,
} from "./readBackend";
import { SettingsRow, Toggle } from "./SettingsRow";

function DiagnosticsLog() {
  const [path, setPath] = useState<string | null>(null);
  useEffect(() => {
    let alive = true;
    appDiagnosticsLogPath()
      .then((answer) => alive && setPath(typeof answer === "string" ? answer : null))
      .catch(() => undefined);
    return () => {
      alive = false;
    };
  }, []);
  return (
    <SettingsRow title="Local diagnostics log" description={<span className="settings-path">{path ?? "Resolving log path..."}</span>}>
      <button type="button" className="secondary" disabled={path === null} onClick={() => void openAppDiagnosticsLog().catch(() => undefined)}>
        Open
      </button>
    </SettingsRow>
  );
}

function ReadBackendSetting() {
  const { inShell } = useAppSettingsContext();
  const [status, setStatus] = useState<ReadBackendStatus | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [changing, setChanging] = useState(false);

  useEffect(() => {
    if (!inShell) return;
    let alive = true;
    queryGitReadBackend()
      .then((answer) => alive && setStatus(checkReadBackendStatus(answer)))
      .catch(() => alive && setFailure(READ_BACKEND_READ_FAILED));
    return () => {
      alive = false;
    };
  }, [inShell]);

  if (status && !status.libraryAvailable) return null;
  const change = (forceGitCli: boolean) => {
    setChanging(true);
    setFailure(null);
    configureGitReadBackend({ forceGitCli })
      .then((answer) => setStatus(checkReadBackendStatus(answer)))
      .catch(() => setFailure(READ_BACKEND_SAVE_FAILED))
      .finally(() => setChanging(false));
  };
  return (
    <SettingsRow
      title="Use Git CLI for repository reads"
      description={
        <>
          Disable reads through libgit2
          {failure && (
            <span className="settings-failure" role="alert">
              {failure}
            </span>
          )}
        </>
      }
    >
      <Toggle
        label="Use Git CLI for repository reads"
        checked={status?.forceGitCli ?? false}
        disabled={status === null || changing}
        onChange={change}
      />
    </SettingsRow>
  );
}

export function DeveloperSection() {
  const s = useAppSettingsContext();
  const { updater, setExperimentalUpdates } = useAppUpdaterContext();
  const diagnosticsOn = s.diagnosticsEnabled || s.diagnosticsForced;
  return (
    <>
      <SettingsRow title="Update on early releases" description="Include alpha and other prerelease builds.">
        <Toggle label="Update on early releases" checked={updater.experimentalUpdates} onChange={setExperimentalUpdates} />
      </SettingsRow>
      <SettingsRow title="General diagnostics" description={diagnosticsDescription(s.diagnosticsForced)}>
        <Toggle
          label="General diagnostics"
          checked={diagnosticsOn}
          disabled={s.diagnosticsForced}
          onChange={s.setDiagnosticsEnabled}
        />
      </SettingsRow>
      {diagnosticsOn && <DiagnosticsLog />}
      <ReadBackendSetting />
    </>
  );
}
