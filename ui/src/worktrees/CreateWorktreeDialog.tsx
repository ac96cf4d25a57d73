// The create-worktree dialog: where the new folder goes, what it starts from, and whether it
// gets a branch of its own; the names follow their proposals until the user types over them.
import { useEffect, useRef, useState } from "react";
import { Modal } from "../common/Modal";
import { SubmitDialogFooter } from "../common/SubmitDialogFooter";
import { chooseWorktreeParent, inlineFailureText, listWorktrees, queryRepositoryReferences } from "../ipc";
import { readWorktreeOptions, writeWorktreeOptions } from "../preferences/preferences";
import type { WorktreeRecord } from "../repository/types";
import { repositoryDisplayName } from "../sidebar/sectionLayout";
import { parentFolder } from "../store/cloneNames";
import { useWorkspace, workspace } from "../store/workspace";
import { branchSource, sourceTitle, type CreationSource } from "./creationSources";
import type { CreateDialogState } from "./worktreeActions";
import { useWorktreeActions, worktreeActions } from "./worktreeController";
import { proposedBranchName, proposedFolderName } from "./worktreeNames";
import { DETACHED_NOTE, LOCKED_BRANCH_LABEL } from "./worktreeTexts";
import "../workspace/dialogs.css";
import "./worktrees.css";

const SOURCE_CHOICE = "";
const LOCAL_BRANCH_PREFIX = "refs/heads/";

interface Listing {
  branches: string[];
  worktrees: WorktreeRecord[];
}

function useListing(path: string): Listing {
  const [listing, setListing] = useState<Listing>({ branches: [], worktrees: [] });
  useEffect(() => {
    let live = true;
    const references = queryRepositoryReferences({ path, query: "" }).then((answer) => {
      const entries = (answer as { references?: { fullName: string }[] } | null)?.references ?? [];
      return entries.filter((entry) => entry.fullName.startsWith(LOCAL_BRANCH_PREFIX)).map((entry) => entry.fullName.slice(LOCAL_BRANCH_PREFIX.length));
    });
    const worktrees = listWorktrees({ path }).then((answer): WorktreeRecord[] => answer.map((entry) => ({ ...entry })));
    void Promise.allSettled([references, worktrees]).then(([branches, listed]) => {
      if (!live) return;
      setListing({
        branches: branches.status === "fulfilled" ? branches.value : [],
        worktrees: listed.status === "fulfilled" ? listed.value : [],
      });
    });
    return () => {
      live = false;
    };
  }, [path]);
  return listing;
}

export function WorktreeDialogLayer() {
  const { dialog } = useWorktreeActions();
  return dialog ? <CreateWorktreeDialog key={dialog.repository.path} dialog={dialog} /> : null;
}

function CreateWorktreeDialog({ dialog }: { dialog: CreateDialogState }) {
  const { repository, source: initialSource } = dialog;
  const { pending } = useWorktreeActions();
  const state = useWorkspace();
  const listing = useListing(repository.path);
  const [choice, setChoice] = useState(SOURCE_CHOICE);
  const source: CreationSource =
    choice === SOURCE_CHOICE
      ? initialSource
      : branchSource(choice, null, {
          localBranches: listing.branches,
          checkedOutBranch: repository.head.kind === "branch" ? repository.head.name : null,
          worktrees: listing.worktrees,
        });
  const repositoryName = repositoryDisplayName(repository);
  const containing = parentFolder(repository.worktreePath ?? repository.path);
  const [initialParent, setInitialParent] = useState(containing ?? "");
  const [parent, setParent] = useState(containing ?? "");
  const [locationOpen, setLocationOpen] = useState(false);
  const [folder, setFolder] = useState(() => proposedFolderName(repositoryName, initialSource));
  const [wantBranch, setWantBranch] = useState(() => readWorktreeOptions().isolateBranch);
  const [branchTyped, setBranchTyped] = useState<string | null>(null);
  const folderField = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (containing) return;
    let live = true;
    void workspace.initialCloneParent().then((fallback) => {
      if (!live) return;
      setInitialParent(fallback);
      setParent((current) => (current.trim() === "" ? fallback : current));
    });
    return () => {
      live = false;
    };
  }, [containing]);

  // The modal takes the focus when it opens; the folder name is the first thing to type.
  useEffect(() => {
    const frame = requestAnimationFrame(() => folderField.current?.focus());
    return () => cancelAnimationFrame(frame);
  }, []);

  const reset = (next: CreationSource) => {
    setParent(initialParent);
    setLocationOpen(false);
    setFolder(proposedFolderName(repositoryName, next));
    setWantBranch(readWorktreeOptions().isolateBranch);
    setBranchTyped(null);
  };

  const locked = source.requiresIsolatedBranch;
  const newBranchWanted = locked || wantBranch;
  const newBranch = branchTyped ?? proposedBranchName(repositoryName, folder);
  const canCreate = !pending && parent.trim() !== "" && folder.trim() !== "" && (!newBranchWanted || newBranch.trim() !== "");
  const close = () => worktreeActions.closeDialog();

  const choices = [
    { value: SOURCE_CHOICE, label: sourceTitle(initialSource) },
    ...listing.branches.filter((name) => initialSource.remote !== null || initialSource.sourceIsCommit || name !== initialSource.branch).map((name) => ({ value: name, label: name })),
  ];

  const choose = async () => {
    try {
      const chosen = await chooseWorktreeParent(parent.trim() || initialParent || null);
      if (chosen) setParent(chosen);
    } catch (failure) {
      workspace.setRepositoryError(inlineFailureText(failure));
    }
  };

  return (
    <Modal title="Create worktree here" closeLabel="Close worktree dialog" closeDisabled={pending} onClose={close} className="create-worktree-dialog">
      <p className="modal-text create-worktree-source">
        {sourceTitle(initialSource)}
        {initialSource.pullRequest && <code className="create-worktree-commit">{initialSource.pullRequest.headSha}</code>}
      </p>
      <form
        className="dialog-form"
        onSubmit={(event) => {
          event.preventDefault();
          if (!canCreate) return;
          writeWorktreeOptions({ isolateBranch: newBranchWanted });
          void worktreeActions.create({ parent, directoryName: folder, source, newBranch: newBranchWanted ? newBranch : null });
        }}
      >
        {!initialSource.pullRequest && (
          <label className="dialog-field">
            <span>Starting point</span>
            <select
              value={choice}
              disabled={pending}
              onChange={(event) => {
                const value = event.currentTarget.value;
                setChoice(value);
                reset(value === SOURCE_CHOICE ? initialSource : branchSource(value, null, { localBranches: listing.branches, checkedOutBranch: null, worktrees: [] }));
              }}
            >
              {choices.map((entry) => (
                <option key={entry.value} value={entry.value}>
                  {entry.label}
                </option>
              ))}
            </select>
          </label>
        )}
        <label className="dialog-field">
          <span>Folder name</span>
          <input ref={folderField} value={folder} disabled={pending} placeholder="feature-work" spellCheck={false} onChange={(event) => setFolder(event.currentTarget.value)} />
        </label>
        <div className="dialog-field">
          <span>Location</span>
          <span className="dialog-field-row create-worktree-location">
            <code className="dialog-path">{`${parent}/${folder || "worktree"}`}</code>
            {!locationOpen && (
              <button type="button" className="secondary" disabled={pending} onClick={() => setLocationOpen(true)}>
                Change
              </button>
            )}
          </span>
        </div>
        {locationOpen && (
          <label className="dialog-field">
            <span>Parent folder</span>
            <span className="dialog-field-row">
              <input value={parent} disabled={pending} placeholder={initialParent} spellCheck={false} onChange={(event) => setParent(event.currentTarget.value)} />
              <button type="button" className="secondary" disabled={pending} onClick={() => void choose()}>
                Choose
              </button>
            </span>
          </label>
        )}
        <label className="dialog-check">
          <input type="checkbox" checked={newBranchWanted} disabled={pending || locked} onChange={(event) => setWantBranch(event.currentTarget.checked)} />
          <span>{locked ? LOCKED_BRANCH_LABEL : "Create a new branch"}</span>
        </label>
        {newBranchWanted && (
          <label className="dialog-field">
            <span>New branch name</span>
            <input value={newBranch} required disabled={pending} spellCheck={false} onChange={(event) => setBranchTyped(event.currentTarget.value)} />
          </label>
        )}
        {(source.sourceIsCommit || source.detached) && !newBranchWanted && <p className="modal-text create-worktree-note">{DETACHED_NOTE}</p>}
        {state.repositoryError && (
          <p className="dialog-error" role="alert">
            {state.repositoryError}
          </p>
        )}
        <SubmitDialogFooter pending={pending} canSubmit={canCreate} submitLabel="Create" onCancel={close} />
      </form>
    </Modal>
  );
}
