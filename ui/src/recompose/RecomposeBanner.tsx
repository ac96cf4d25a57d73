// The banner of a recomposition session above the history: what the session does, the original
// tip it can go back to, and its steps; Ctrl+R (Cmd+R) undoes the last step while it runs.
import { useEffect } from "react";
import { useWorkspace } from "../store/workspace";
import { isEditableTarget } from "../actions/undoShortcut";
import type { RecompositionScope } from "../history/graph/recompositionScope";
import { fixupSelected, finishSession, restoreSessionOriginal, squashSelectedInScope, undoInSession } from "./recomposeController";
import type { RecompositionSession } from "./recomposeStore";
import { bannerText, id8 } from "./recomposeTexts";
import "./recompose.css";

/** Ctrl+R or Cmd+R without Shift or Alt, outside text fields: the last step goes instead of a refresh. */
export const isUndoStepKey = (event: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "shiftKey" | "altKey" | "isComposing">): boolean =>
  (event.ctrlKey || event.metaKey) && !event.shiftKey && !event.altKey && !event.isComposing && event.key.toLowerCase() === "r";

export function RecomposeBanner({ session, scope, running }: { session: RecompositionSession; scope: RecompositionScope; running: boolean }) {
  const state = useWorkspace();
  const busy = running || state.command.pending;
  const selected = scope.commits.filter((id) => state.selection.selectedCommitIds.has(id)).length;

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!isUndoStepKey(event) || isEditableTarget(event.target)) return;
      event.preventDefault();
      event.stopPropagation();
      if (!event.repeat) void undoInSession();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);

  const [before, after] = bannerText(session.branch, session.startTip).split(id8(session.startTip));
  return (
    <div className="recompose-banner" role="region" aria-label="Commit recomposition">
      <p className="recompose-banner-text">
        {before}
        <code title={session.safetyRef}>{id8(session.startTip)}</code>
        {after}
      </p>
      <div className="recompose-banner-buttons">
        <button type="button" className="secondary" disabled={busy} onClick={() => void restoreSessionOriginal()}>
          Restore original
        </button>
        <button type="button" className="secondary" disabled={busy} onClick={() => void undoInSession()}>
          Undo last
        </button>
        <button type="button" className="secondary" disabled={busy || selected < 1} onClick={() => void fixupSelected()}>
          Fixup selected
        </button>
        <button type="button" className="secondary" disabled={busy || selected < 2} onClick={() => void squashSelectedInScope()}>
          Squash selected
        </button>
        <button type="button" className="primary" disabled={busy} onClick={() => void finishSession()}>
          Done
        </button>
      </div>
    </div>
  );
}
