// The banner over the history while a line's history is followed from its blame, and the
// opening of what waits for the history to show it (the blamed commit's file, or the review the
// run started from). It opens files after the panes have settled, so the pane left behind has
// already closed its diff.
import { useEffect } from "react";
import { useWorkspace } from "../../store/workspace";
import { sourceOf } from "../CommitReviewPanel";
import { reviewDiff, useCommitReview } from "../reviewController";
import { blameInvestigation, investigationText, pendingFile, useBlameInvestigation } from "./blameInvestigation";
import { backToInvestigationStart } from "./investigationController";

export function BlameInvestigationBanner() {
  const { start, pending } = useBlameInvestigation();
  const review = useCommitReview();
  const workspaceState = useWorkspace();
  const repositoryPath = workspaceState.activeRepository?.path ?? null;
  const draftSelected = workspaceState.selection.draftSelected;

  // Another repository ends the run.
  useEffect(() => {
    if (start !== null && start.repositoryPath !== repositoryPath) blameInvestigation.stop();
  }, [start, repositoryPath]);

  useEffect(() => {
    if (pending === null) return;
    if (pending.kind === "start" && !pending.file.source) {
      if (!draftSelected) return;
      blameInvestigation.settle();
      void reviewDiff.open(pending.file);
      reviewDiff.requestFocus(pending.file.path, { scrollTop: pending.scrollTop });
      return;
    }
    const { details, shownFor } = review;
    const shown = details && shownFor ? { request: shownFor, details, source: sourceOf(shownFor, details) } : null;
    const file = pendingFile(pending, shown);
    if (file === null) return;
    blameInvestigation.settle();
    if (file === "missing") return;
    void reviewDiff.open(file);
    reviewDiff.requestFocus(file.path, pending.kind === "blamed" ? { newLine: pending.line } : { scrollTop: pending.scrollTop });
  }, [pending, review, draftSelected]);

  if (start === null) return null;
  return (
    <div className="blame-investigation-bar" role="status">
      <span>{investigationText(start)}</span>
      <button type="button" onClick={backToInvestigationStart}>
        Back to start
      </button>
      <button type="button" className="icon-button small" aria-label="Close blame investigation" title="Close blame investigation" onClick={() => blameInvestigation.stop()}>
        ×
      </button>
    </div>
  );
}
