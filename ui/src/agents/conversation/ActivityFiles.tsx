// The files of a file-change card: each with its line counts and a link into the review, its
// hunks, and "Approve & stage file" for a file taken whole (untracked or changed whole).
import { useContext, useState } from "react";
import { ConversationActionsContext } from "./conversationActions";
import type { Activity, ActivityFile } from "./conversationTypes";
import { stageFile } from "./hunkActions";
import { HunkRow } from "./HunkRow";
import { useHunkActions } from "./useHunkActions";

function FileRow({ file, turnCompleted, onBusy }: { file: ActivityFile; turnCompleted: boolean; onBusy(busy: boolean): void }) {
  const actions = useContext(ConversationActionsContext);
  const state = useHunkActions(onBusy);
  // The hunk whose action found it changed, by its place in the file, and what it said.
  const [changed, setChanged] = useState<{ index: number; notice: string } | null>(null);
  const label = `Open ${file.path} in the review`;
  const hunks = file.hunks ?? [];
  return (
    <li className="conversation-file">
      <div className="conversation-file-heading">
        <button type="button" className="conversation-file-open" aria-label={label} title={label} onClick={() => void actions.openFile({ path: file.path })}>
          {file.path}
        </button>
        <span className="conversation-counts">
          <span className="additions">+{file.additions}</span> <span className="deletions">−{file.deletions}</span>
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
