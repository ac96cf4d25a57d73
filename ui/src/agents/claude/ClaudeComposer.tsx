// Where the user writes to Claude. Enter sends (Shift+Enter breaks the line; nothing goes while
// the session starts) unless the "/" menu takes the key, Escape stops a running turn,
// Ctrl/Cmd+Shift+Enter steers the first queued message into it. Images and files pasted or
// dropped here are saved and go with the message as attachment lines. The top edge drags the
// composer between 126 and 480 px.
import { useLayoutEffect, useRef, useState, type KeyboardEvent, type PointerEvent, type ReactNode, type RefObject } from "react";
import { Icon } from "../../common/icons";
import type { AttachmentBackend } from "../composer/attachmentBackend";
import { ComposerAttachments } from "../composer/ComposerAttachments";
import { hasAttachments, messageWithAttachments } from "../composer/composerAttachments";
import { SlashMenu } from "../composer/SlashMenu";
import { useComposerAttachments } from "../composer/useComposerAttachments";
import { useSlashMenu, type SlashMenuSource } from "../composer/useSlashMenu";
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
  slash: SlashMenuSource;
  attachmentBackend: AttachmentBackend;
  onAttachmentError(message: string): void;
  children?: ReactNode;
}

export function ClaudeComposer({ textRef, draft, onDraft, starting, turnRunning, onSend, onStop, onSteerFirst, slash, attachmentBackend, onAttachmentError, children }: Props) {
  const [height, setHeight] = useState(COMPOSER_HEIGHT);
  const drag = useRef<{ y: number; height: number } | null>(null);
  const cursorAfterChoice = useRef<number | null>(null);
  const attachments = useComposerAttachments(attachmentBackend, onAttachmentError);
  const menu = useSlashMenu(draft, slash, (text, cursor) => {
    cursorAfterChoice.current = cursor;
    onDraft(text);
  });
  useLayoutEffect(() => {
    const cursor = cursorAfterChoice.current;
    const area = textRef.current;
    if (cursor === null || !area) return;
    cursorAfterChoice.current = null;
    area.focus();
    area.setSelectionRange(cursor, cursor);
  });
  const canSend = (draft.trim() !== "" || hasAttachments(attachments.attachments)) && !starting;
  const send = () => {
    if (!canSend) return;
    onSend(messageWithAttachments(draft, attachments.attachments));
    onDraft("");
    attachments.intake.clear();
  };
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    attachments.onKeyDown(event);
    if (menu.onKeyDown(event)) return;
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
    <div className="claude-composer" style={{ height }} onDragOver={attachments.onDragOver} onDrop={attachments.onDrop}>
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
      <SlashMenu menu={menu} label="Claude commands and skills" />
      <ComposerAttachments attachments={attachments.attachments} onRemoveImage={(path) => attachments.intake.removeImage(path)} onRemoveFile={(path) => attachments.intake.removeFile(path)} />
      <textarea
        ref={textRef}
        className="claude-composer-text"
        aria-label="Message Claude"
        placeholder="Message Claude…"
        value={draft}
        onChange={(event) => {
          menu.setCursor(event.target.selectionStart);
          onDraft(event.target.value);
        }}
        onSelect={(event) => menu.setCursor(event.currentTarget.selectionStart)}
        onKeyDown={onKeyDown}
        onPaste={attachments.onPaste}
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
