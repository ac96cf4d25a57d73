// What the branch and tag actions add to the history graph: the optimistic badges on its
// commits, the inline editor on a row, the menus of its badges, and the banner an action waits
// on above the list.
import { useMemo, useSyncExternalStore, type ReactNode } from "react";
import { openMenuAt } from "../actions/actionsController";
import type { CommitReference, HistoryCommit } from "../history/types";
import { useWorkspace } from "../store/workspace";
import type { SyncOperation } from "../store/workspaceStore";
import { activateReference } from "../sync/syncController";
import { entryForBadge, resetBranchFromBanner } from "./referenceController";
import { referenceUi, useReferenceUi } from "./referenceEditors";
import { ReferenceEditorField } from "./ReferenceEditorField";
import { referenceOverlay } from "./referenceOverlay";
import { resetBannerText } from "./referenceTexts";
import "./references.css";
import { shownText } from "../common/shownNames";

export interface GraphReferences {
  commits: HistoryCommit[];
  rowOverlay: { id: string; content: ReactNode } | null;
  onReferenceContextMenu(rowId: string, reference: CommitReference, x: number, y: number): void;
  onReferenceActivate(rowId: string, reference: CommitReference): void;
  syncOperation: SyncOperation | null;
}

export function useGraphReferences(path: string, commits: HistoryCommit[]): GraphReferences {
  const version = useSyncExternalStore(referenceOverlay.subscribe, referenceOverlay.version, referenceOverlay.version);
  const { editor } = useReferenceUi();
  const syncOperation = useWorkspace().command.syncOperation;
  // eslint-disable-next-line react-hooks/exhaustive-deps -- the version stands for the overlay's changes
  const shown = useMemo(() => referenceOverlay.commits(path, commits), [path, commits, version]);
  return {
    commits: shown,
    rowOverlay:
      editor && editor.placement === "graph"
        ? { id: editor.commitId, content: <ReferenceEditorField key={`${editor.type}:${editor.mode}:${editor.commitId}`} editor={editor} repositoryPath={path} /> }
        : null,
    onReferenceContextMenu: (rowId, reference, x, y) => openMenuAt({ kind: "reference", entry: entryForBadge(path, reference, rowId), placement: "graph" }, x, y),
    onReferenceActivate: (rowId, reference) => activateReference(entryForBadge(path, reference, rowId)),
    syncOperation,
  };
}

/** The banner of the shown repository: the reset offered for an existing name, or a worktree deletion. */
export function ReferenceBanner({ path }: { path: string }) {
  const { banner } = useReferenceUi();
  const pending = useWorkspace().command.pending;
  if (!banner || banner.path !== path) return null;
  if (banner.kind === "resetBranch") {
    return (
      <div className="reference-banner" role="alert">
        <div className="reference-banner-body">
          <span className="reference-banner-text">{shownText(resetBannerText(banner.branch, banner.startPoint))}</span>
        </div>
        <button type="button" className="primary" disabled={pending} onClick={() => void resetBranchFromBanner(banner.branch, banner.startPoint)}>
          Reset branch
        </button>
        <button type="button" className="icon-button small" aria-label="Dismiss" title="Dismiss" onClick={() => referenceUi.dismissBanner()}>
          ×
        </button>
      </div>
    );
  }
  const [question, note] = banner.text.split("\n");
  return (
    <div className="reference-banner" role="alert">
      <div className="reference-banner-body">
        <span className="reference-banner-text">{shownText(question)}</span>
        {note && <span className="reference-banner-note">{shownText(note)}</span>}
      </div>
      <button type="button" className="secondary" onClick={() => banner.answer(false)}>
        Cancel
      </button>
      <button type="button" className="danger" onClick={() => banner.answer(true)}>
        Delete worktree too
      </button>
    </div>
  );
}
