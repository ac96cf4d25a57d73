// The messages waiting for the agent: a double click moves one into the editor (Enter submits it
// again, an emptied text discards it, Escape submits it unchanged), "×" removes it, "Steer"
// sends it into the running turn; a paused queue (Codex, after a stop) offers "Send" instead.
import { useState, type KeyboardEvent } from "react";
import { AGENT_NAMES } from "../conversation/agentNames";
import type { AgentKind } from "../workspace/agentWorkspaceTypes";
import { queueHeading, type QueuedMessage } from "./claudeQueue";

interface Props {
  queue: readonly QueuedMessage[];
  editing: QueuedMessage | null;
  turnRunning: boolean;
  onRemove(id: string): void;
  onEdit(id: string): void;
  onEdited(text: string): void;
  onSteer(id: string): void;
  agent?: AgentKind;
  /** The queue waits after a stop: each message can be sent as the next turn. */
  paused?: boolean;
  onSend?: (id: string) => void;
}

function QueuedEditor({ message, onDone }: { message: QueuedMessage; onDone(text: string): void }) {
  const [text, setText] = useState(message.text);
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      onDone(message.text);
    } else if (event.key === "Enter" && !event.shiftKey && !event.nativeEvent.isComposing) {
      event.preventDefault();
      onDone(text);
    }
  };
  return <textarea className="claude-queue-editor" aria-label="Editing queued message" autoFocus value={text} onChange={(event) => setText(event.target.value)} onKeyDown={onKeyDown} />;
}

export function QueuedMessages({ queue, editing, turnRunning, onRemove, onEdit, onEdited, onSteer, agent = "claude", paused = false, onSend }: Props) {
  if (queue.length === 0 && !editing) return null;
  return (
    <section className="claude-queue" aria-label={`Queued ${AGENT_NAMES[agent]} messages`}>
      {editing && <QueuedEditor key={editing.id} message={editing} onDone={onEdited} />}
      {queue.length > 0 && <h4 className="claude-queue-heading">{queueHeading(queue.length)}</h4>}
      <ul>
        {queue.map((message) => (
          <li key={message.id} className="claude-queue-item">
            <span className="claude-queue-text" title="Double-click to edit" onDoubleClick={() => onEdit(message.id)}>
              {message.text}
            </span>
            {paused && onSend ? (
              <button type="button" className="secondary small" onClick={() => onSend(message.id)}>
                Send
              </button>
            ) : (
              turnRunning && (
                <button type="button" className="secondary small" onClick={() => onSteer(message.id)}>
                  Steer
                </button>
              )
            )}
            <button type="button" className="icon-button small" aria-label="Remove queued message" title="Remove queued message" onClick={() => onRemove(message.id)}>
              ×
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}
