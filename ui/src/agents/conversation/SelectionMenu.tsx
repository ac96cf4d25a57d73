// The menu a right-click opens on selected text of the conversation, or on a file link of a
// reply: a comment on the selection to the agent, copying it as Markdown, and revealing the
// linked file. A press outside or Escape closes it. Also the two selection habits of the
// conversation: copying puts Markdown beside the text on the clipboard, and a selection started
// inside the conversation stays inside it while the pointer goes further.
import { useEffect, useRef, type ClipboardEvent, type ReactNode, type RefObject } from "react";
import { createPortal } from "react-dom";
import { selectionMarkdown } from "./selectionMarkdown";

export const REVEAL_LINK_LABEL = "Reveal in file manager";
const MENU_RESERVE = { width: 220, height: 120 };

export interface SelectionMenuState {
  at: { x: number; y: number };
  /** The selection as Markdown and as text, when text was selected. */
  markdown: string | null;
  text: string | null;
  /** The file link pressed, when it was one. */
  href: string | null;
}

/** The selection inside `root` (its whole range), if any. */
export function selectionInside(root: Node | null): Range | null {
  const selection = window.getSelection();
  if (!root || !selection || selection.rangeCount === 0 || selection.isCollapsed) return null;
  const range = selection.getRangeAt(0);
  return root.contains(range.commonAncestorContainer) ? range : null;
}

/** What the menu offers for a right-click at `target` with the current selection; null: the web view's own menu. */
export function selectionMenuFor(root: Node | null, target: EventTarget | null, at: { x: number; y: number }, isFileLink: (href: string) => boolean): SelectionMenuState | null {
  const range = selectionInside(root);
  const link = target instanceof Element ? target.closest("a[href]") : null;
  const href = link && root?.contains(link) && isFileLink(link.getAttribute("href") ?? "") ? link.getAttribute("href") : null;
  if (!range && href === null) return null;
  const text = range ? range.toString() : null;
  const markdown = range ? selectionMarkdown(range) : null;
  return { at, text, markdown: markdown === "" ? text : markdown, href };
}

/** Copying inside the conversation: the text and its Markdown. */
export function copySelection(event: ClipboardEvent, root: Node | null): void {
  const range = selectionInside(root);
  if (!range || !event.clipboardData) return;
  event.preventDefault();
  event.clipboardData.setData("text/plain", range.toString());
  event.clipboardData.setData("text/markdown", selectionMarkdown(range));
}

/**
 * While a pointer selection that began inside `root` reaches outside it, the last range that lay
 * inside is put back: dragging past the conversation never selects the composer or the column.
 */
export function useSelectionKept(root: RefObject<HTMLElement | null>, active: boolean): void {
  useEffect(() => {
    if (!active) return;
    let selecting = false;
    let kept: Range | null = null;
    const onDown = (event: PointerEvent) => {
      selecting = event.button === 0 && event.target instanceof Node && root.current?.contains(event.target) === true;
      kept = null;
    };
    const onUp = () => {
      selecting = false;
    };
    const onChange = () => {
      const element = root.current;
      const selection = window.getSelection();
      if (!selecting || !element || !selection || selection.rangeCount === 0) return;
      const range = selection.getRangeAt(0);
      const { focusNode, anchorNode } = selection;
      if (focusNode && anchorNode && element.contains(focusNode) && element.contains(anchorNode)) kept = range.cloneRange();
      else if (kept) {
        const restore = kept;
        selection.removeAllRanges();
        selection.addRange(restore);
      }
    };
    window.addEventListener("pointerdown", onDown, true);
    window.addEventListener("pointerup", onUp, true);
    document.addEventListener("selectionchange", onChange);
    return () => {
      window.removeEventListener("pointerdown", onDown, true);
      window.removeEventListener("pointerup", onUp, true);
      document.removeEventListener("selectionchange", onChange);
    };
  }, [root, active]);
}

/** A menu at a pointer position, kept inside the window; a press outside or Escape closes it. */
export function SelectionMenuBox({ at, onClose, children }: { at: { x: number; y: number }; onClose: () => void; children: ReactNode }) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const onPress = (event: PointerEvent) => {
      if (box.current && event.target instanceof Node && !box.current.contains(event.target)) onClose();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.stopPropagation();
      onClose();
    };
    window.addEventListener("pointerdown", onPress, true);
    window.addEventListener("keydown", onKey, true);
    box.current?.querySelector<HTMLButtonElement>("button")?.focus();
    return () => {
      window.removeEventListener("pointerdown", onPress, true);
      window.removeEventListener("keydown", onKey, true);
    };
  }, [onClose]);
  const left = Math.max(0, Math.min(at.x, window.innerWidth - MENU_RESERVE.width));
  const top = Math.max(0, Math.min(at.y, window.innerHeight - MENU_RESERVE.height));
  return createPortal(
    <div ref={box} className="conversation-selection-menu" role="menu" aria-label="Selection" style={{ left, top }}>
      {children}
    </div>,
    document.body,
  );
}

interface MenuProps {
  menu: SelectionMenuState;
  agentName: string;
  onComment?: () => void;
  onCopy: () => void;
  onReveal: () => void;
  onClose: () => void;
}

export function SelectionMenu({ menu, agentName, onComment, onCopy, onReveal, onClose }: MenuProps) {
  const run = (action: () => void) => () => {
    onClose();
    action();
  };
  return (
    <SelectionMenuBox at={menu.at} onClose={onClose}>
      {menu.markdown !== null && onComment && (
        <button type="button" role="menuitem" onClick={run(onComment)}>
          Comment to {agentName}
        </button>
      )}
      {menu.markdown !== null && (
        <button type="button" role="menuitem" onClick={run(onCopy)}>
          Copy
        </button>
      )}
      {menu.href !== null && (
        <button type="button" role="menuitem" onClick={run(onReveal)}>
          {REVEAL_LINK_LABEL}
        </button>
      )}
    </SelectionMenuBox>
  );
}
