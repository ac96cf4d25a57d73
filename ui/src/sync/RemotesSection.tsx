// The sidebar's remotes: each with its fetch URL, an edit and a remove button, and the section
// header's "Add remote".
import { Icon } from "../common/icons";
import type { RepositorySnapshot } from "../repository/types";
import { useWorkspace } from "../store/workspace";
import { editRemoteForm, newRemoteForm } from "./remoteFlows";
import { removeRemoteNamed, syncPrompts } from "./syncController";
import "./sync.css";
import { shownName } from "../common/shownNames";

export function AddRemoteButton() {
  const pending = useWorkspace().command.pending;
  return (
    <button
      type="button"
      className="icon-button small"
      aria-label="Add remote"
      title="Add remote"
      disabled={pending}
      onClick={() => syncPrompts.set({ remoteDialog: newRemoteForm() })}
    >
      <Icon name="plus" />
    </button>
  );
}

export function RemotesSection({ repository }: { repository: RepositorySnapshot }) {
  const pending = useWorkspace().command.pending;
  if (repository.remotes.length === 0) return <p className="sidebar-note">No remotes</p>;
  return (
    <ul className="reference-list remote-list" aria-label="Remotes">
      {repository.remotes.map((remote) => (
        <li key={remote.name} title={shownName(remote.fetchUrl ?? remote.name)} data-remote={remote.name}>
          <Icon name="folder" />
          <span className="reference-name">{shownName(remote.name)}</span>
          <span className="reference-url">{remote.fetchUrl && shownName(remote.fetchUrl)}</span>
          <button
            type="button"
            className="icon-button small"
            aria-label={`Edit ${shownName(remote.name)}`}
            title={`Edit ${shownName(remote.name)}`}
            disabled={pending}
            onClick={() => syncPrompts.set({ remoteDialog: editRemoteForm(remote) })}
          >
            <Icon name="edit" />
          </button>
          <button
            type="button"
            className="icon-button small"
            aria-label={`Remove ${shownName(remote.name)}`}
            title={`Remove ${shownName(remote.name)}`}
            disabled={pending}
            onClick={() => void removeRemoteNamed(remote.name)}
          >
            <Icon name="trash" />
          </button>
        </li>
      ))}
    </ul>
  );
}
