// The question a worktree removal waits on, above the history: what goes, what git deletes with
// the folder without asking, and the branch deletion offered instead.
import { useWorkspace } from "../store/workspace";
import { useWorktreeActions, worktreeActions } from "./worktreeController";
import { removalBannerText } from "./worktreeTexts";
import "../sidebar/references.css";
import "./worktrees.css";

export function WorktreeRemovalBanner({ path }: { path: string }) {
  const { removal, pending } = useWorktreeActions();
  const commandPending = useWorkspace().command.pending;
  if (!removal || removal.repositoryPath !== path) return null;
  const text = removalBannerText(removal.worktree, removal.ignoredFiles);
  const busy = pending || commandPending;
  return (
    <div className="reference-banner worktree-removal-banner" role="alert">
      <div className="reference-banner-body">
        <span className="reference-banner-text">{text.question}</span>
        {text.ignoredNote && <span className="worktree-banner-note">{text.ignoredNote}</span>}
        {removal.ignoredError && <span className="worktree-banner-note">Ignored files could not be listed: {removal.ignoredError}</span>}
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
