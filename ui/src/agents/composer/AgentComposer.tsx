// Where the user writes to an agent. Enter sends (Shift+Enter breaks the line) unless the "/"
// menu takes the key or the provider holds sending back, Escape stops a running turn,
// Ctrl/Cmd+Shift+Enter steers the first queued message into it. Images and files pasted or
// dropped here are saved and go with the message as attachment lines; a provider that takes
// images apart (Codex, as paths) hears of the draft's images instead. The top edge drags the
// composer between 126 and 480 px.
import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type PointerEvent, type ReactNode, type RefObject } from "react";
import { Icon } from "../../common/icons";
import { AGENT_NAMES } from "../conversation/agentNames";
import type { ImageAttachment } from "../conversation/conversationTypes";
import type { AgentKind } from "../workspace/agentWorkspaceTypes";
import type { AttachmentBackend } from "./attachmentBackend";
import { ComposerAttachments } from "./ComposerAttachments";
import { hasAttachments, messageWithAttachments } from "./composerAttachments";
import { COMPOSER_HEIGHT, draggedHeight } from "./composerHeight";
import { SlashMenu } from "./SlashMenu";
import { useComposerAttachments } from "./useComposerAttachments";
import { useSlashMenu, type SlashMenuSource } from "./useSlashMenu";

export const ATTACH_FILE_LABEL = "Attach a file";

export interface AgentComposerProps {
  agent: AgentKind;
  textRef: RefObject<HTMLTextAreaElement | null>;
  draft: string;
  onDraft(text: string): void;
  turnRunning: boolean;
  onSend(text: string): void;
  onStop(): void;
  onSteerFirst(): void;
  slash: SlashMenuSource;
  attachmentBackend: AttachmentBackend;
  onAttachmentError(message: string): void;
  children?: ReactNode;
}

interface Props extends AgentComposerProps {
  /** The name of the "/" menu's list. */
  slashLabel: string;
  /** Nothing is sent, by key or button (Claude while its session starts). */
  sendHeld?: boolean;
  /** Enter does not send (Codex while a request waits); the button still does. */
  enterHeld?: boolean;
  /** Something besides text and attachments makes the message worth sending (a chosen skill). */
  sendable?: boolean;
  /** Given, the draft's images are reported here and left out of the text. */
  onImages?(images: readonly ImageAttachment[]): void;
  /** Shown above the text, below the attachments. */
  beforeText?: ReactNode;
}

export function AgentComposer({
  agent,
  textRef,
  draft,
  onDraft,
  turnRunning,
  onSend,
  onStop,
  onSteerFirst,
  slash,
  attachmentBackend,
  onAttachmentError,
  children,
  slashLabel,
  sendHeld = false,
  enterHeld = false,
  sendable = false,
  onImages,
  beforeText,
}: Props) {
  const name = AGENT_NAMES[agent];
  const [height, setHeight] = useState(COMPOSER_HEIGHT);
  const drag = useRef<{ y: number; height: number } | null>(null);
  const cursorAfterChoice = useRef<number | null>(null);
  const box = useRef<HTMLDivElement>(null);
  const attachments = useComposerAttachments(attachmentBackend, onAttachmentError, box);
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
  // The session keeps the draft's images, so a send from anywhere takes them along.
  const { images } = attachments.attachments;
  const reportImages = useRef(onImages);
  useEffect(() => {
    reportImages.current = onImages;
  });
  useEffect(() => reportImages.current?.(images), [images]);
  const imagesApart = onImages !== undefined;
  const canSend = (draft.trim() !== "" || hasAttachments(attachments.attachments) || sendable) && !sendHeld;
  const send = () => {
    if (!canSend) return;
    onSend(messageWithAttachments(draft, attachments.attachments, { images: !imagesApart }));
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
      if (!enterHeld) send();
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
    <div ref={box} className="claude-composer" style={{ height }} onDragOver={attachments.onDragOver} onDrop={attachments.onDrop}>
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
      <SlashMenu menu={menu} label={slashLabel} />
      <ComposerAttachments attachments={attachments.attachments} onRemoveImage={(path) => attachments.intake.removeImage(path)} onRemoveFile={(path) => attachments.intake.removeFile(path)} />
      {beforeText}
      <textarea
        ref={textRef}
        className="claude-composer-text"
        aria-label={`Message ${name}`}
        placeholder={`Message ${name}…`}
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
        <button type="button" className="icon-button claude-composer-attach" aria-label={ATTACH_FILE_LABEL} title={ATTACH_FILE_LABEL} onClick={() => void attachments.chooseFile()}>
          <Icon name="plus" />
        </button>
        {turnRunning && (
          <button type="button" className="icon-button claude-composer-stop" aria-label={`Stop ${name} turn`} title={`Stop ${name} turn`} onClick={onStop}>
            <Icon name="stop" />
          </button>
        )}
        <button type="button" className="icon-button claude-composer-send" aria-label={`Send message to ${name}`} title={`Send message to ${name}`} disabled={!canSend} onClick={send}>
          <Icon name="play" />
        </button>
      </div>
    </div>
  );
}
