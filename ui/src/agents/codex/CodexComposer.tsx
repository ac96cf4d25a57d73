// Where the user writes to Codex, built as the Claude composer is: Enter sends (Shift+Enter
// breaks the line; nothing goes while a request waits) unless the "/" menu takes the key, Escape
// stops a running turn, Ctrl/Cmd+Shift+Enter steers the first queued message into it; the chosen
// skill shows as "/" and its name with its remove button. Images pasted or dropped here go with
// the message as image paths, files as attachment lines. The top edge drags the composer between
// 126 and 480 px.
import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type PointerEvent, type ReactNode, type RefObject } from "react";
import type { CodexSkillSelection } from "../../ipc/generated/commandArguments";
import { Icon } from "../../common/icons";
import { COMPOSER_HEIGHT, draggedHeight } from "../claude/composerHeight";
import type { AttachmentBackend } from "../composer/attachmentBackend";
import { ComposerAttachments } from "../composer/ComposerAttachments";
import { hasAttachments, imagePathsOf, messageWithAttachments } from "../composer/composerAttachments";
import { SlashMenu } from "../composer/SlashMenu";
import { useComposerAttachments } from "../composer/useComposerAttachments";
import { useSlashMenu, type SlashMenuSource } from "../composer/useSlashMenu";

interface Props {
  textRef: RefObject<HTMLTextAreaElement | null>;
  draft: string;
  onDraft(text: string): void;
  /** The draft's images changed: their paths go with the next message. */
  onImagePaths(paths: string[]): void;
  skill: CodexSkillSelection | null;
  onRemoveSkill(): void;
  requestPending: boolean;
  turnRunning: boolean;
  onSend(text: string): void;
  onStop(): void;
  onSteerFirst(): void;
  slash: SlashMenuSource;
  attachmentBackend: AttachmentBackend;
  onAttachmentError(message: string): void;
  children?: ReactNode;
}

export const removeSkillLabel = (name: string): string => `Remove ${name} skill`;

export function CodexComposer({ textRef, draft, onDraft, onImagePaths, skill, onRemoveSkill, requestPending, turnRunning, onSend, onStop, onSteerFirst, slash, attachmentBackend, onAttachmentError, children }: Props) {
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
  // The session keeps the draft's image paths, so a send from anywhere takes them along.
  const { images } = attachments.attachments;
  const reportImages = useRef(onImagePaths);
  useEffect(() => {
    reportImages.current = onImagePaths;
  });
  useEffect(() => reportImages.current(imagePathsOf({ images, files: [] })), [images]);
  const canSend = draft.trim() !== "" || hasAttachments(attachments.attachments) || skill !== null;
  const send = () => {
    if (!canSend) return;
    onSend(messageWithAttachments(draft, attachments.attachments, { images: false }));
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
      <SlashMenu menu={menu} label="Codex skills" />
      <ComposerAttachments attachments={attachments.attachments} onRemoveImage={(path) => attachments.intake.removeImage(path)} onRemoveFile={(path) => attachments.intake.removeFile(path)} />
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
