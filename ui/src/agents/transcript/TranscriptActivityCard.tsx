// One action of the agent (a command, file changes, a background review, a compaction) as a
// card: heading with the label, the sub-agent's pill, the summary while folded, the time and
// the status; the body with the title, detail, changed files and the output, folded itself.
import { useState } from "react";
import { activityStatusMark } from "../conversation/activityStatus";
import type { ActivityRow } from "./transcriptRows";
import { shownTime } from "../conversation/shownTime";
import { SubagentPill } from "../conversation/SubagentPill";

export function TranscriptActivityCard({ row }: { row: ActivityRow }) {
  const [open, setOpen] = useState(!row.startsCollapsed);
  const status = activityStatusMark(row.status);
  const time = shownTime(row.occurredAt);
  const hasBody = row.title !== "" || row.detail !== null || row.files.length > 0 || row.output !== null;
  return (
    <article className={`transcript-activity${open ? " open" : ""}`} data-activity-kind={row.activityKind ?? "other"} data-message-id={row.id}>
      <button type="button" className="transcript-activity-heading" aria-expanded={open} onClick={() => setOpen(!open)} disabled={!hasBody}>
        <span className="transcript-caret" aria-hidden="true">
          {open ? "▾" : "▸"}
        </span>
        <span className="transcript-activity-label">{row.label}</span>
        {row.subagent && <SubagentPill mark={row.subagent} />}
        {!open && row.summary && <span className="transcript-activity-summary">{row.summary}</span>}
        <span className="transcript-activity-end">
          {time && (
            <time className="transcript-time" title={time.full}>
              {time.text}
            </time>
          )}
          {status && (
            <span className={`transcript-activity-status is-${status.kind}`} title={row.status ?? undefined} aria-label={row.status ?? undefined}>
              {status.text}
            </span>
          )}
        </span>
      </button>
      {open && hasBody && (
        <div className="transcript-activity-body">
          {row.title && (
            <div className="transcript-activity-field">
              <span className="transcript-field-name">{row.activityKind === "command" ? "Command" : "Details"}</span>
              <code className="transcript-activity-title">{row.title}</code>
            </div>
          )}
          {row.detail && <div className="transcript-activity-detail">{row.detail}</div>}
          {row.files.length > 0 && (
            <ul className="transcript-files">
              {row.files.map((file) => (
                <li key={file.path} className="transcript-file">
                  <span className="transcript-file-path">{file.path}</span>
                  <span className="transcript-file-counts">
                    <span className="additions">+{file.additions}</span> <span className="deletions">−{file.deletions}</span>
                  </span>
                </li>
              ))}
            </ul>
          )}
          {row.output !== null && row.output !== "" && (
            <details className="transcript-output">
              <summary>Output</summary>
              <pre>{row.output}</pre>
            </details>
          )}
        </div>
      )}
    </article>
  );
}
