// Where the user writes to Claude. Enter sends (Shift+Enter breaks the line; nothing goes while
// the session starts), Escape stops a running turn, Ctrl/Cmd+Shift+Enter steers the first queued
// message into it. The top edge drags the composer between 126 and 480 px.
import { useRef, useState, type KeyboardEvent, type PointerEvent, type ReactNode, type RefObject } from "react";
import { Icon } from "../../common/icons";
import { COMPOSER_HEIGHT, draggedHeight } from "./composerHeight";

interface Props {
  textRef: RefObject<HTMLTextAreaElement | null>;
  draft: string;
  onDraft(text: string): void;
  starting: boolean;
  turnRunning: boolean;
  onSend(text: string): void;
  onStop(): void;
  onSteerFirst(): void;
  children?: ReactNode;
}

export function ClaudeComposer({ textRef, draft, onDraft, starting, turnRunning, onSend, onStop, onSteerFirst, children }: Props) {
  const [height, setHeight] = useState(COMPOSER_HEIGHT);
  const drag = useRef<{ y: number; height: number } | null>(null);
  const canSend = draft.trim() !== "" && !starting;
  const send = () => {
    if (!canSend) return;
    onSend(draft);
    onDraft("");
  };
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.nativeEvent.isComposing) return;
    if (event.key === "Escape" && turnRunning) {
      event.preventDefault();
      onStop();
    } else if (event.key === "Enter" && event.shiftKey && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      if (turnRunning) onSteerFirst();
    } else if (event.key === "Enter" && !event.shiftKey) {
      event.preventDefault();
      send();
    }
  };
  const onResizeStart = (event: PointerEvent<HTMLDivElement>) => {
    try {
      event.currentTarget.setPointerCapture(event.pointerId);
    } catch {
      // Without capture the drag still follows moves over the edge.
    }
    drag.current = { y: event.clientY, height };
  };
  const onResizeMove = (event: PointerEvent<HTMLDivElement>) => {
    if (drag.current) setHeight(draggedHeight(drag.current.height, drag.current.y, event.clientY));
  };
  return (
    <div className="claude-composer" style={{ height }}>
      <div
        className="claude-composer-edge"
        role="separator"
        aria-orientation="horizontal"
        aria-label="Resize composer"
        onPointerDown={onResizeStart}
        onPointerMove={onResizeMove}
        onPointerUp={() => (drag.current = null)}
        onPointerCancel={() => (drag.current = null)}
      />
      <textarea
        ref={textRef}
        className="claude-composer-text"
        aria-label="Message Claude"
        placeholder="Message Claude…"
        value={draft}
        onChange={(event) => onDraft(event.target.value)}
        onKeyDown={onKeyDown}
      />
      <div className="claude-composer-bar">
        <div className="claude-composer-tools">{children}</div>
        {turnRunning && (
          <button type="button" className="icon-button claude-composer-stop" aria-label="Stop Claude turn" title="Stop Claude turn" onClick={onStop}>
            <Icon name="stop" />
          </button>
        )}
        <button type="button" className="icon-button claude-composer-send" aria-label="Send message to Claude" title="Send message to Claude" disabled={!canSend} onClick={send}>
          <Icon name="play" />
        </button>
      </div>
    </div>
  );
}
