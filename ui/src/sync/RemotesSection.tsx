// The sidebar's remotes: each with its fetch URL, an edit and a remove button, and the section
// header's "Add remote".
import { Icon } from "../common/icons";
import type { RepositorySnapshot } from "../repository/types";
import { useWorkspace } from "../store/workspace";
import { editRemoteForm, newRemoteForm } from "./remoteFlows";
import { removeRemoteNamed, syncPrompts } from "./syncController";
import "./sync.css";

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
        <li key={remote.name} title={remote.fetchUrl ?? remote.name} data-remote={remote.name}>
          <Icon name="folder" />
          <span className="reference-name">{remote.name}</span>
          <span className="reference-url">{remote.fetchUrl}</span>
          <button
            type="button"
            className="icon-button small"
            aria-label={`Edit ${remote.name}`}
            title={`Edit ${remote.name}`}
            disabled={pending}
            onClick={() => syncPrompts.set({ remoteDialog: editRemoteForm(remote) })}
          >
            <Icon name="edit" />
          </button>
          <button
            type="button"
            className="icon-button small"
            aria-label={`Remove ${remote.name}`}
            title={`Remove ${remote.name}`}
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
