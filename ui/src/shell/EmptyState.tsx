// What the window shows without an active repository: the error, if any, and "Add repository".
import { useState } from "react";
import { openExternalUrl } from "../ipc";
import { browserFailureLine, emptyStateError, GIT_DOWNLOAD_URL } from "./repositoryErrorText";
import { Icon } from "../common/icons";
import "./emptyState.css";

export function EmptyState({
  error,
  cause,
  loading,
  onAddRepository,
  onLocate,
}: {
  error: string | null;
  /** The failure behind the error, when a command raised it. */
  cause?: unknown;
  loading: boolean;
  onAddRepository: () => void;
  /** Choose the folder where it went. */
  onLocate: () => void;
}) {
  const [browserFailed, setBrowserFailed] = useState(false);
  const shown = error ? emptyStateError(error, cause) : null;
  const installGit = () => {
    setBrowserFailed(false);
    openExternalUrl(GIT_DOWNLOAD_URL).catch(() => setBrowserFailed(true));
  };
  return (
    <main className="empty-state">
      <div className="empty-state-card">
        <div className="empty-state-mark" aria-hidden="true" />
        <h1>Vellumark</h1>
        {shown && (
          <div className="repository-error" role="alert">
            {shown.heading && <h2 className="repository-error-heading">{shown.heading}</h2>}
            <p className="repository-error-text">
              {shown.pathAt === null ? (
                shown.text
              ) : (
                <>
                  {shown.text.slice(0, shown.pathAt)}
                  <code className="repository-error-path">{shown.text.slice(shown.pathAt)}</code>
                </>
              )}
            </p>
            {browserFailed && <p>{browserFailureLine()}</p>}
            {shown.offerGitInstall && (
              <button type="button" className="secondary" onClick={installGit}>
                Install Git
              </button>
            )}
            {shown.offerLocate && (
              <button type="button" className="secondary" disabled={loading} onClick={onLocate}>
                Locate folder…
              </button>
            )}
            {shown.details && (
              <details className="repository-error-details">
                <summary>Details</summary>
                <pre>{shown.details}</pre>
              </details>
            )}
          </div>
        )}
        <button type="button" className="primary" disabled={loading} onClick={onAddRepository}>
          {loading ? <span className="spinner" aria-hidden="true" /> : <Icon name="add" />}
          {loading ? "Loading repositories" : "Add repository"}
        </button>
      </div>
    </main>
  );
}
