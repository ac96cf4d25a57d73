// Where the user writes to Codex, built as the Claude composer is: Enter sends (Shift+Enter
// breaks the line; nothing goes while a request waits), Escape stops a running turn,
// Ctrl/Cmd+Shift+Enter steers the first queued message into it; the chosen skill shows as "/"
// and its name with its remove button. The top edge drags the composer between 126 and 480 px.
import { useRef, useState, type KeyboardEvent, type PointerEvent, type ReactNode, type RefObject } from "react";
import type { CodexSkillSelection } from "../../ipc/generated/commandArguments";
import { Icon } from "../../common/icons";
import { COMPOSER_HEIGHT, draggedHeight } from "../claude/composerHeight";

interface Props {
  textRef: RefObject<HTMLTextAreaElement | null>;
  draft: string;
  onDraft(text: string): void;
  /** The draft's image paths (the attachments put them here). */
  imagePaths: readonly string[];
  skill: CodexSkillSelection | null;
  onRemoveSkill(): void;
  requestPending: boolean;
  turnRunning: boolean;
  onSend(text: string): void;
  onStop(): void;
  onSteerFirst(): void;
  children?: ReactNode;
}

export const removeSkillLabel = (name: string): string => `Remove ${name} skill`;

export function CodexComposer({ textRef, draft, onDraft, imagePaths, skill, onRemoveSkill, requestPending, turnRunning, onSend, onStop, onSteerFirst, children }: Props) {
  const [height, setHeight] = useState(COMPOSER_HEIGHT);
  const drag = useRef<{ y: number; height: number } | null>(null);
  const canSend = draft.trim() !== "" || imagePaths.length > 0 || skill !== null;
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
      if (!requestPending) send();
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
      {skill && (
        <div className="codex-composer-skill">
          <span className="codex-skill-chip" title={skill.path}>
            /{skill.name}
          </span>
          <button type="button" className="icon-button small" aria-label={removeSkillLabel(skill.name)} title={removeSkillLabel(skill.name)} onClick={onRemoveSkill}>
            ×
          </button>
        </div>
      )}
      <textarea
        ref={textRef}
        className="claude-composer-text"
        aria-label="Message Codex"
        placeholder="Message Codex…"
        value={draft}
        onChange={(event) => onDraft(event.target.value)}
        onKeyDown={onKeyDown}
      />
      <div className="claude-composer-bar">
        <div className="claude-composer-tools">{children}</div>
        {turnRunning && (
          <button type="button" className="icon-button claude-composer-stop" aria-label="Stop Codex turn" title="Stop Codex turn" onClick={onStop}>
            <Icon name="stop" />
          </button>
        )}
        <button type="button" className="icon-button claude-composer-send" aria-label="Send message to Codex" title="Send message to Codex" disabled={!canSend} onClick={send}>
          <Icon name="play" />
        </button>
      </div>
    </div>
  );
}
