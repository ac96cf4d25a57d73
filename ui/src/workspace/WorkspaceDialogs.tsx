// The clone dialog and the open-empty / initialise prompt.
import { useEffect, useState, type CSSProperties } from "react";
import { Modal } from "../common/Modal";
import { queryGitOperationLog } from "../ipc";
import { cloneFolderName } from "../store/cloneNames";
import { useWorkspace, workspace } from "../store/workspace";
import { cloneDestination, cloneProgress, cloneProgressText, type CloneProgress } from "./cloneProgress";
import "./dialogs.css";

const CLONE_PROGRESS_POLL_MS = 750;

export const CLONE_URL_PLACEHOLDER = "git@github.com:owner/repository.git";

export function WorkspaceDialogs() {
  const state = useWorkspace();
  return (
    <>
      {state.cloneDialogOpen && <CloneRepositoryDialog />}
      {state.initialisationPrompt && <InitialisationDialog />}
    </>
  );
}

export function CloneRepositoryDialog() {
  const state = useWorkspace();
  const cloning = state.loading;
  const [url, setUrl] = useState("");
  const [parent, setParent] = useState("");
  const [initialParent, setInitialParent] = useState("");
  const [name, setName] = useState("");
  const [nameEdited, setNameEdited] = useState(false);

  useEffect(() => {
    let live = true;
    void workspace.initialCloneParent().then((folder) => {
      if (!live) return;
      setInitialParent(folder);
      setParent((current) => (current.trim() === "" ? folder : current));
    });
    return () => {
      live = false;
    };
  }, []);

  const shownName = nameEdited ? name : cloneFolderName(url);
  const canClone = !cloning && url.trim() !== "" && parent.trim() !== "";
  const close = () => workspace.closeCloneDialog();

  const choose = async () => {
    const folder = await workspace.chooseCloneParent(parent.trim() || initialParent || null);
    if (folder) setParent(folder);
  };

  return (
    <Modal title="Clone repository" closeLabel={cloning ? "Cancel clone" : "Close clone dialog"} onClose={close} className="clone-dialog">
      <p className="modal-text">HTTPS, SSH, and local Git URLs use your Git setup.</p>
      <form
        className="dialog-form"
        onSubmit={(event) => {
          event.preventDefault();
          if (canClone) void workspace.submitClone(url, parent, shownName);
        }}
      >
        <label className="dialog-field">
          <span>URL</span>
          <input
            autoFocus
            value={url}
            disabled={cloning}
            placeholder={CLONE_URL_PLACEHOLDER}
            spellCheck={false}
            onChange={(event) => setUrl(event.currentTarget.value)}
          />
        </label>
        <label className="dialog-field">
          <span>Parent folder</span>
          <span className="dialog-field-row">
            <input
              value={parent}
              disabled={cloning}
              placeholder={initialParent}
              spellCheck={false}
              onChange={(event) => setParent(event.currentTarget.value)}
            />
            <button type="button" className="secondary" disabled={cloning} onClick={() => void choose()}>
              Choose
            </button>
          </span>
        </label>
        <label className="dialog-field">
          <span>Folder name</span>
          <input
            value={shownName}
            disabled={cloning}
            placeholder="repository"
            spellCheck={false}
            onChange={(event) => {
              setNameEdited(true);
              setName(event.currentTarget.value);
            }}
          />
        </label>
        {state.repositoryError && (
          <p className="dialog-error" role="alert">
            {state.repositoryError}
          </p>
        )}
        {cloning && state.activeCloneTarget && <CloneProgressLine {...state.activeCloneTarget} />}
        <footer className="dialog-actions">
          <button type="button" className="secondary" onClick={close}>
            {cloning ? "Cancel clone" : "Cancel"}
          </button>
          <button type="submit" className="primary" disabled={!canClone}>
            Clone
          </button>
        </footer>
      </form>
    </Modal>
  );
}

// The running clone's phase and percentage, read from its log entry while it runs.
function CloneProgressLine({ parent, directoryName }: { parent: string; directoryName: string }) {
  const [progress, setProgress] = useState<CloneProgress>(() => cloneProgress(""));
  useEffect(() => {
    let live = true;
    const path = cloneDestination(parent, directoryName);
    const read = async () => {
      try {
        const entries = await queryGitOperationLog({ path });
        const running = [...entries].reverse().find((entry) => !entry.completed);
        if (live && running) setProgress(cloneProgress(running.output));
      } catch {
        // The figure is a courtesy; the clone itself reports its outcome.
      }
    };
    void read();
    const timer = window.setInterval(() => void read(), CLONE_PROGRESS_POLL_MS);
    return () => {
      live = false;
      window.clearInterval(timer);
    };
  }, [parent, directoryName]);
  const text = cloneProgressText(progress);
  return (
    <div className="clone-progress" role="status" aria-label={`Cloning ${directoryName}: ${text}`}>
      <span className="clone-progress-text">
        <span className="spinner" aria-hidden="true" />
        {text}
      </span>
      <span
        className={`clone-progress-bar${progress.percent === null ? " indeterminate" : ""}`}
        aria-hidden="true"
        style={{ "--clone-progress": `${progress.percent ?? 0}%` } as CSSProperties}
      />
    </div>
  );
}

export function InitialisationDialog() {
  const state = useWorkspace();
  const prompt = state.initialisationPrompt;
  if (!prompt) return null;
  const pending = state.loading;
  const empty = prompt.kind === "openEmpty";
  return (
    <Modal
      title={empty ? "Open empty Git repository" : "Initialize Git repository"}
      closeLabel="Cancel"
      closeDisabled={pending}
      onClose={() => workspace.cancelInitialisation()}
      className="initialise-dialog"
    >
      <p className="dialog-path">{prompt.path}</p>
      {empty ? (
        <>
          <p className="modal-text">This folder is already initialized as a Git repository, but it has no commits, branches, or tags yet.</p>
          <p className="modal-text">Open this empty repository in Vellumark?</p>
        </>
      ) : (
        <>
          <p className="modal-text">
            This folder is not a Git repository yet. Initializing it will create a <code>.git</code> directory in the selected folder and open it in Vellumark.
          </p>
          <p className="modal-text">
            This will run <code>git init</code> in the selected folder.
          </p>
        </>
      )}
      <footer className="dialog-actions">
        <button type="button" className="secondary" disabled={pending} onClick={() => workspace.cancelInitialisation()}>
          Cancel
        </button>
        <button type="button" className="primary" disabled={pending} onClick={() => void workspace.confirmInitialisation()}>
          {empty ? "Open repository" : "Initialize repository"}
        </button>
      </footer>
    </Modal>
  );
}
