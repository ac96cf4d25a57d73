// A review question about a diff selection: the file (opens in the review), the note, what kind
// of lines were selected, the line number and the full line with the selection marked.
import { useContext } from "react";
import { ConversationActionsContext } from "./conversationActions";
import type { ReviewContext } from "./recognisedMessages";

/** The part of the full line the selection holds: its first line without the diff mark. */
export function highlightedPart(fullLine: string, selection: string): [string, string, string] {
  const first = (selection.split("\n").find((line) => line.trim() !== "") ?? "").replace(/^[+\- ]/, "").trim();
  const at = first === "" ? -1 : fullLine.indexOf(first);
  if (at < 0) return [fullLine, "", ""];
  return [fullLine.slice(0, at), first, fullLine.slice(at + first.length)];
}

export function ReviewContextCard({ context }: { context: ReviewContext }) {
  const actions = useContext(ConversationActionsContext);
  const label = `Open ${context.file} in the review`;
  const [before, marked, after] = context.fullLine === null ? ["", "", ""] : highlightedPart(context.fullLine, context.selection);
  return (
    <div className="conversation-card conversation-review-context">
      <button type="button" className="conversation-file-open" aria-label={label} title={label} onClick={() => actions.followLink(context.file, false)}>
        {context.file}
      </button>
      <p className="conversation-card-note">{context.note}</p>
      <dl className="conversation-card-facts">
        <dt>Change</dt>
        <dd>{context.changeKind}</dd>
        <dt>Line</dt>
        {context.lineNumber === null ? <dd title="Line number unavailable">—</dd> : <dd>{context.lineNumber}</dd>}
      </dl>
      {context.fullLine !== null ? (
        <pre className="conversation-card-line">
          {before}
          {marked && <mark>{marked}</mark>}
          {after}
        </pre>
      ) : (
        <pre className="conversation-card-line">{context.selection}</pre>
      )}
    </div>
  );
}
