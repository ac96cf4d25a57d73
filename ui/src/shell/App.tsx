import { useEffect, useRef, useState } from "react";
import {
  bootstrapRepositoryState,
  chooseRepositoryFolder,
  errorMessage,
  isNativeShell,
  openRepository,
  runtimePlatform,
  showMainWindow,
} from "../ipc";
import { scheduleStartupRelease } from "./startupRelease";
import { TitleBar } from "./TitleBar";

// Until the backend answers runtime_platform, the web view's own user agent tells the system.
function platformFromUserAgent(): string | null {
  const agent = `${navigator.userAgent} ${navigator.platform}`.toLowerCase();
  if (agent.includes("win")) return "windows";
  if (agent.includes("linux")) return "linux";
  return null;
}

export function App() {
  const inShell = isNativeShell();
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [platform, setPlatform] = useState<string | null>(null);
  const [pending, setPending] = useState(false);
  const started = useRef(false);

  useEffect(() => {
    if (started.current) return;
    started.current = true;
    const bootstrap = bootstrapRepositoryState();
    bootstrap.catch((failure) => setError(errorMessage(failure))).finally(() => setLoading(false));
    scheduleStartupRelease(bootstrap, () => {
      showMainWindow().catch((failure) => setError(errorMessage(failure)));
    });
    if (inShell) {
      runtimePlatform()
        .then((answer) => setPlatform((answer as { os?: string } | null)?.os ?? null))
        .catch(() => setPlatform(platformFromUserAgent()));
    }
  }, [inShell]);

  const addRepository = async () => {
    setPending(true);
    setError(null);
    try {
      const folder = await chooseRepositoryFolder();
      if (folder) await openRepository({ path: folder });
    } catch (failure) {
      setError(errorMessage(failure));
    } finally {
      setPending(false);
    }
  };

  const busy = loading || pending;
  return (
    <div className="app">
      <TitleBar
        inShell={inShell}
        showWindowControls={platform === "windows" || platform === "linux"}
        activity={pending ? "Running Git action" : loading ? "Loading repository" : null}
      />
      <main className="empty-state">
        {error && (
          <p className="repository-error" role="alert">
            {error}
          </p>
        )}
        <button type="button" className="primary" disabled={busy} onClick={addRepository}>
          {loading ? "Loading repositories" : "Add repository"}
        </button>
      </main>
    </div>
  );
}
