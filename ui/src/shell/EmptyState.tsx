// What the window shows without an active repository: the error, if any, "Add repository", and
// for a first look the ways in at once: a folder on this computer, a clone, the recent ones.
import { useState } from "react";
import { openExternalUrl } from "../ipc";
import type { RecentRepository } from "../repository/types";
import mark from "../assets/vellumark-large.png";
import { RecentRepositoryList } from "./AddRepositoryDialog";
import { browserFailureLine, emptyStateError, GIT_DOWNLOAD_URL } from "./repositoryErrorText";
import { Icon } from "../common/icons";
import "./addRepositoryDialog.css";
import "./emptyState.css";

export function EmptyState({
  error,
  cause,
  loading,
  recent,
  onAddRepository,
  onFromFileSystem,
  onFromRemote,
  onOpenRecent,
  onLocate,
}: {
  error: string | null;
  /** The failure behind the error, when a command raised it. */
  cause?: unknown;
  loading: boolean;
  recent: readonly RecentRepository[];
  onAddRepository: () => void;
  onFromFileSystem: () => void;
  onFromRemote: () => void;
  onOpenRecent: (path: string) => void;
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
        {/* The splash screen's picture: one mark for the program. */}
        <img className="empty-state-mark" src={mark} alt="" />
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
        <div className="empty-state-ways">
          <p className="empty-state-hint">Open a repository on this computer or clone one. An empty folder can become a new repository when you open it.</p>
          <div className="empty-state-choices">
            <button type="button" className="secondary" disabled={loading} onClick={onFromFileSystem}>
              <Icon name="openFolder" />
              From file system
            </button>
            <button type="button" className="secondary" disabled={loading} onClick={onFromRemote}>
              <Icon name="cloneRemote" />
              From remote
            </button>
          </div>
          <RecentRepositoryList recent={recent} loading={loading} onOpenRecent={onOpenRecent} />
        </div>
      </div>
    </main>
  );
}
