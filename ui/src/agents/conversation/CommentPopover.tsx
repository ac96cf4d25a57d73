// A small window for a comment on part of the conversation: a title, what the comment refers
// to, a text field (Enter without Shift sends) and the send button. It can be dragged by its
// title, stays inside the window, and closes with Escape or a press outside.
import { useEffect, useRef, useState, type PointerEvent } from "react";
import { createPortal } from "react-dom";

export const POPOVER_RESERVE = { width: 440, height: 220 };

export interface CommentPopoverProps {
  title: string;
  buttonLabel: string;
  placeholder: string;
  contextLine?: string;
  /** Where it opens, in window coordinates. */
  at: { x: number; y: number };
  onSubmit(text: string): void;
  onClose(): void;
  /** The text may be left empty (the receiver has its own default). */
  optional?: boolean;
}

/** A position that keeps the popover's reserve inside a window of the given size. */
export function popoverPosition(at: { x: number; y: number }, windowSize: { width: number; height: number }): { x: number; y: number } {
  return {
    x: Math.max(0, Math.min(at.x, windowSize.width - POPOVER_RESERVE.width)),
    y: Math.max(0, Math.min(at.y, windowSize.height - POPOVER_RESERVE.height)),
  };
}

export function CommentPopover({ title, buttonLabel, placeholder, contextLine, at, onSubmit, onClose, optional = false }: CommentPopoverProps) {
  const [text, setText] = useState("");
  const [position, setPosition] = useState(() => popoverPosition(at, { width: window.innerWidth, height: window.innerHeight }));
  const box = useRef<HTMLDivElement>(null);
  const drag = useRef<{ x: number; y: number; from: { x: number; y: number } } | null>(null);

  useEffect(() => {
    const onPress = (event: globalThis.PointerEvent) => {
      if (box.current && event.target instanceof Node && !box.current.contains(event.target)) onClose();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.stopPropagation();
      onClose();
    };
    window.addEventListener("pointerdown", onPress, true);
    window.addEventListener("keydown", onKey, true);
    return () => {
      window.removeEventListener("pointerdown", onPress, true);
      window.removeEventListener("keydown", onKey, true);
    };
  }, [onClose]);

  const submit = () => {
    if (text.trim() === "" && !optional) return;
    onSubmit(text.trim());
    onClose();
  };
  const move = (event: PointerEvent) => {
    const start = drag.current;
    if (start) setPosition(popoverPosition({ x: start.from.x + event.clientX - start.x, y: start.from.y + event.clientY - start.y }, { width: window.innerWidth, height: window.innerHeight }));
  };

  return createPortal(
    <div ref={box} className="conversation-comment-popover" role="dialog" aria-label={title} style={{ left: position.x, top: position.y }}>
      <header
        className="conversation-comment-title"
        onPointerDown={(event) => (drag.current = { x: event.clientX, y: event.clientY, from: position })}
        onPointerMove={move}
        onPointerUp={() => (drag.current = null)}
      >
        {title}
      </header>
      {contextLine && <p className="conversation-comment-context">{contextLine}</p>}
      <textarea
        autoFocus
        value={text}
        placeholder={placeholder}
        onChange={(event) => setText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter" && !event.shiftKey && !event.nativeEvent.isComposing) {
            event.preventDefault();
            submit();
          }
        }}
      />
      <div className="conversation-comment-buttons">
        <button type="button" disabled={text.trim() === "" && !optional} onClick={submit}>
          {buttonLabel}
        </button>
      </div>
    </div>,
    document.body,
  );
}
