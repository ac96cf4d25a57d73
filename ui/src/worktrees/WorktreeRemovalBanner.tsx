// The question a worktree removal waits on, above the history: what goes, what git deletes with
// the folder without asking, and the branch deletion offered instead.
import { useWorkspace } from "../store/workspace";
import { useWorktreeActions, worktreeActions } from "./worktreeController";
import { previewFailedNote, removalBannerText } from "./worktreeTexts";
import "../sidebar/references.css";
import "./worktrees.css";

export function WorktreeRemovalBanner({ path }: { path: string }) {
  const { removal, pending } = useWorktreeActions();
  const commandPending = useWorkspace().command.pending;
  if (!removal || removal.repositoryPath !== path) return null;
  const text = removalBannerText(removal.worktree, removal.preview);
  const busy = pending || commandPending;
  return (
    <div className="reference-banner worktree-removal-banner" role="alert">
      <div className="reference-banner-body">
        <span className="reference-banner-text">{text.question}</span>
        {text.note && <span className="worktree-banner-note">{text.note}</span>}
        {removal.previewError && <span className="worktree-banner-note">{previewFailedNote(removal.previewError)}</span>}
      </div>
      {text.offerBranchDeletion && (
        <button type="button" className="secondary" disabled={busy} onClick={() => worktreeActions.deleteBranchToo()}>
          Delete branch too…
        </button>
      )}
      <button type="button" className="secondary" disabled={busy} onClick={() => worktreeActions.cancelRemoval()}>
        Cancel
      </button>
      <button type="button" className="danger" disabled={busy} onClick={() => void worktreeActions.confirmRemoval()}>
        {pending && <span className="spinner" aria-hidden="true" />}
        {text.confirmLabel}
      </button>
      <button type="button" className="icon-button small" aria-label="Cancel worktree removal" title="Cancel worktree removal" disabled={busy} onClick={() => worktreeActions.cancelRemoval()}>
        ×
      </button>
    </div>
  );
}
