// The files of a file-change card: each with its line counts and a link into the review, its
// hunks, and "Approve & stage file" for a file taken whole (untracked or changed whole).
import { useContext, useState } from "react";
import { repositoryFilePath } from "../column/conversationFiles";
import { ConversationActionsContext } from "./conversationActions";
import type { Activity, ActivityFile } from "./conversationTypes";
import { stageFile } from "./hunkActions";
import { HunkRow } from "./HunkRow";
import { useHunkActions } from "./useHunkActions";

/**
 * How a file reads on the card: by its place in the repository (an agent may name it by its
 * absolute path), with the counts of the hunks shown under it once they are read, so the file
 * and its hunks never disagree.
 */
export function shownFile(file: ActivityFile, repositoryPath: string): { path: string; additions: number; deletions: number } {
  const path = (repositoryPath && repositoryFilePath(file.path, repositoryPath)) || file.path;
  const hunks = file.hunks ?? [];
  if (hunks.length === 0) return { path, additions: file.additions, deletions: file.deletions };
  return {
    path,
    additions: hunks.reduce((sum, hunk) => sum + hunk.additions, 0),
    deletions: hunks.reduce((sum, hunk) => sum + hunk.deletions, 0),
  };
}

function FileRow({ file, turnCompleted, onBusy }: { file: ActivityFile; turnCompleted: boolean; onBusy(busy: boolean): void }) {
  const actions = useContext(ConversationActionsContext);
  const state = useHunkActions(onBusy);
  // The hunk whose action found it changed, by its place in the file, and what it said.
  const [changed, setChanged] = useState<{ index: number; notice: string } | null>(null);
  const hunks = file.hunks ?? [];
  const shown = shownFile(file, actions.repositoryPath);
  const label = `Open ${shown.path} in the review`;
  return (
    <li className="conversation-file">
      <div className="conversation-file-heading">
        <button type="button" className="conversation-file-open" aria-label={label} title={file.path} onClick={() => void actions.openFile({ path: file.path })}>
          {shown.path}
        </button>
        <span className="conversation-counts">
          <span className="additions">+{shown.additions}</span> <span className="deletions">−{shown.deletions}</span>
        </span>
        {file.stageWholeFile && (
          <button type="button" disabled={state.pending !== null || state.staged} onClick={() => void state.run("stageFile", (deps) => stageFile(deps, file.path, hunks), file.path)}>
            {state.pending ? "Staging…" : state.staged ? "Staged" : "Approve & stage file"}
          </button>
        )}
      </div>
      {state.notice && (
        <p className="conversation-hunk-notice" role="status">
          {state.notice}
        </p>
      )}
      {hunks.length > 0 && (
        <ul className="conversation-hunks">
          {hunks.map((hunk) => (
            <HunkRow
              key={`${hunk.index}:${hunk.fingerprint}`}
              filePath={file.path}
              hunk={hunk}
              turnCompleted={turnCompleted}
              wholeFile={file.stageWholeFile === true}
              onBusy={onBusy}
              keptNotice={changed?.index === hunk.index ? changed.notice : null}
              onChangedNotice={(notice) => setChanged(notice === null ? null : { index: hunk.index, notice })}
            />
          ))}
        </ul>
      )}
    </li>
  );
}

export function ActivityFiles({ activity, onBusy }: { activity: Activity; onBusy(busy: boolean): void }) {
  return (
    <ul className="conversation-files">
      {(activity.files ?? []).map((file) => (
        <FileRow key={file.path} file={file} turnCompleted={activity.status === "completed"} onBusy={onBusy} />
      ))}
    </ul>
  );
}
