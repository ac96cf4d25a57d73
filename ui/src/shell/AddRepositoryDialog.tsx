// The Open dialog: recent repositories and the three ways to bring one in.
import type { RecentRepository } from "../repository/types";
import { Icon } from "../common/icons";
import { Modal } from "../common/Modal";
import "./addRepositoryDialog.css";

export const RECENT_SHOWN = 5;

// The first five recent repositories that still exist.
export function shownRecentRepositories(recent: readonly RecentRepository[]): RecentRepository[] {
  return recent.filter((entry) => entry.available).slice(0, RECENT_SHOWN);
}

export function AddRepositoryDialog({
  recent,
  loading,
  onClose,
  onOpenRecent,
  onFromFileSystem,
  onFromRemote,
  onPullRequests,
}: {
  recent: readonly RecentRepository[];
  loading: boolean;
  onClose: () => void;
  onOpenRecent: (path: string) => void;
  onFromFileSystem: () => void;
  onFromRemote: () => void;
  onPullRequests: () => void;
}) {
  return (
    <Modal title="Open" closeLabel="Close Open dialog" onClose={onClose} closeDisabled={loading} className="open-dialog">
      <p className="modal-text">Choose a repository or open your pull requests.</p>
      <RecentRepositoryList recent={recent} loading={loading} onOpenRecent={onOpenRecent} />
      <div className="open-dialog-choices">
        <button type="button" disabled={loading} onClick={onFromFileSystem}>
          <Icon name="openFolder" />
          From file system
        </button>
        <button type="button" disabled={loading} onClick={onFromRemote}>
          <Icon name="cloneRemote" />
          From remote
        </button>
        <button type="button" disabled={loading} onClick={onPullRequests}>
          <Icon name="pullRequests" />
          Pull requests
        </button>
      </div>
    </Modal>
  );
}

// "Recent": the Open dialog's list, and the empty window's.
export function RecentRepositoryList({
  recent,
  loading,
  onOpenRecent,
}: {
  recent: readonly RecentRepository[];
  loading: boolean;
  onOpenRecent: (path: string) => void;
}) {
  const shown = shownRecentRepositories(recent);
  return (
    <section className="open-dialog-recent">
      <h3>Recent</h3>
      {shown.length === 0 ? (
        <p className="open-dialog-none">No recent repositories</p>
      ) : (
        <ul>
          {shown.map((entry) => (
            <li key={entry.path}>
              <button type="button" disabled={loading} onClick={() => onOpenRecent(entry.path)} title={entry.path}>
                <Icon name="repository" />
                <span className="open-dialog-name">{entry.name}</span>
                <span className="open-dialog-path">{entry.path}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
