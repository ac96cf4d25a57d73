// A conversation's stored transcript, read-only and re-read every second: the user's and the
// agent's messages as plain text, the agent's actions as cards, sub-agents by their pills.
// A reader at the bottom follows new items; one who scrolled up keeps their place.
import { useLayoutEffect, useMemo, useRef } from "react";
import type { AgentKind } from "../workspace/agentWorkspaceTypes";
import { atBottom, scrollTargetAfterChange } from "../conversation/scrollFollow";
import { SubagentPill } from "../conversation/SubagentPill";
import { TranscriptActivityCard } from "./TranscriptActivityCard";
import { AGENT_NAMES, transcriptRows, type MessageRow, type TranscriptRow } from "./transcriptRows";
import { shownTime } from "../conversation/shownTime";
import { useStoredTranscript } from "./useStoredTranscript";
import "./transcript.css";

function hasSelectionInside(element: HTMLElement): boolean {
  const selection = window.getSelection();
  return !!selection && !selection.isCollapsed && selection.rangeCount > 0 && element.contains(selection.getRangeAt(0).commonAncestorContainer);
}

export function AgentTranscript({ agent, sessionId }: { agent: AgentKind; sessionId: string }) {
  const transcript = useStoredTranscript(agent, sessionId);
  const rows = useMemo(() => transcriptRows(agent, transcript.messages), [agent, transcript.messages]);
  const scroller = useRef<HTMLDivElement>(null);
  // A fresh conversation opens at its end.
  const following = useRef(true);

  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element || hasSelectionInside(element)) return;
    const target = scrollTargetAfterChange(element, following.current);
    if (target !== null) element.scrollTop = target;
  }, [rows]);

  return (
    <div
      ref={scroller}
      className="agent-transcript"
      role="log"
      aria-label={`${AGENT_NAMES[agent]} conversation`}
      data-session-id={sessionId}
      data-revision={transcript.revision ?? ""}
      onScroll={(event) => {
        following.current = atBottom(event.currentTarget);
      }}
    >
      {transcript.loaded && rows.length === 0 && <p className="transcript-empty">This conversation has no messages yet.</p>}
      {!transcript.loaded && <p className="transcript-empty">Loading conversation…</p>}
      {rows.map((row) => (
        <TranscriptItem key={row.id} row={row} />
      ))}
    </div>
  );
}

function TranscriptItem({ row }: { row: TranscriptRow }) {
  if (row.kind === "activity") return <TranscriptActivityCard row={row} />;
  return <TranscriptMessage row={row} />;
}

function fileName(path: string): string {
  return path.split(/[\\/]/).pop() || path;
}

function TranscriptMessage({ row }: { row: MessageRow }) {
  const time = shownTime(row.occurredAt);
  return (
    <article className={`transcript-message is-${row.role}${row.subagent ? " is-subagent" : ""}`} data-message-id={row.id}>
      <header className="transcript-message-heading">
        {row.subagent ? <SubagentPill mark={row.subagent} /> : <span className="transcript-author">{row.author}</span>}
        {time && (
          <time className="transcript-time" title={time.full}>
            {time.text}
          </time>
        )}
      </header>
      {row.text && <div className="transcript-text">{row.text}</div>}
      {row.attachments.length > 0 && (
        <ul className="transcript-attachments" aria-label="Files shared in this message">
          {row.attachments.map((path) => (
            <li key={path} title={path}>
              {fileName(path)}
            </li>
          ))}
        </ul>
      )}
    </article>
  );
}
