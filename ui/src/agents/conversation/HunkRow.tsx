// One hunk of an agent's change: its header (opens the file at the hunk), its line counts, its
// actions and a preview of its lines that opens on request.
import { useContext, useState } from "react";
import { ConversationActionsContext } from "./conversationActions";
import type { ConversationHunk } from "./conversationTypes";
import { revertHunk, stageHunk, type HunkActionDeps, type HunkActionOutcome } from "./hunkActions";
import { useHunkActions } from "./useHunkActions";

export const HUNK_UNAVAILABLE = "This change is no longer in the current working tree. It may already have been committed; hunk unavailable.";

const lineClass = (kind: string): string => (kind === "addition" ? "is-addition" : kind === "deletion" ? "is-deletion" : "is-context");

interface HunkRowProps {
  filePath: string;
  hunk: ConversationHunk;
  turnCompleted: boolean;
  /** A file taken whole is staged as a file; its hunks are only previewed and revised. */
  wholeFile: boolean;
  onBusy(busy: boolean): void;
  /** Why this hunk's last action did nothing, kept by the file across the updated preview. */
  keptNotice?: string | null;
  /** An action found the hunk changed (its notice), or went otherwise (null). */
  onChangedNotice?: (notice: string | null) => void;
}

export function HunkRow({ filePath, hunk, turnCompleted, wholeFile, onBusy, keptNotice = null, onChangedNotice }: HunkRowProps) {
  const actions = useContext(ConversationActionsContext);
  const state = useHunkActions(onBusy);
  const [preview, setPreview] = useState(false);
  const [unavailable, setUnavailable] = useState(false);
  const busy = state.pending !== null;
  // A changed hunk is read again and drawn anew: its notice has to outlive this row.
  const reported =
    (action: (deps: HunkActionDeps) => Promise<HunkActionOutcome>) =>
    async (deps: HunkActionDeps): Promise<HunkActionOutcome> => {
      onChangedNotice?.(null);
      const outcome = await action(deps);
      if (outcome.kind === "changed") onChangedNotice?.(outcome.text);
      return outcome;
    };
  const notice = unavailable ? HUNK_UNAVAILABLE : (state.notice ?? keptNotice);

  const openAtHunk = async () => {
    setUnavailable(!(await actions.openFile({ path: filePath, hunkIndex: hunk.index })));
  };

  return (
    <li className="conversation-hunk" data-fingerprint={hunk.fingerprint}>
      <div className="conversation-hunk-heading">
        <button type="button" className="conversation-hunk-header" title={`Open ${filePath} in the review`} onClick={() => void openAtHunk()}>
          {hunk.header}
        </button>
        <span className="conversation-counts">
          <span className="additions">+{hunk.additions}</span> <span className="deletions">−{hunk.deletions}</span>
        </span>
        <button type="button" className="conversation-hunk-preview-toggle" aria-expanded={preview} onClick={() => setPreview(!preview)}>
          {preview ? "Hide preview" : "Preview"}
        </button>
      </div>
      <div className="conversation-hunk-actions">
        {!wholeFile && (
          <button type="button" disabled={busy || state.staged} onClick={() => void state.run("stage", reported((deps) => stageHunk(deps, filePath, hunk)), filePath)}>
            {state.pending === "stage" ? "Staging…" : state.staged ? "Staged" : "Approve & stage"}
          </button>
        )}
        {turnCompleted && !wholeFile && (
          <button type="button" disabled={busy} onClick={() => void state.run("revert", reported((deps) => revertHunk(deps, filePath, hunk)), filePath)}>
            Revert
          </button>
        )}
        {actions.revise && (
          <button type="button" disabled={busy} onClick={(event) => actions.revise?.(filePath, hunk, event.currentTarget.getBoundingClientRect())}>
            Revise
          </button>
        )}
      </div>
      {preview && (
        <pre className="conversation-hunk-preview">
          {hunk.lines.map((line, index) => (
            <div key={index} className={lineClass(line.kind)}>
              {line.content}
            </div>
          ))}
        </pre>
      )}
      {notice && (
        <p className="conversation-hunk-notice" role="status">
          {notice}
        </p>
      )}
    </li>
  );
}
