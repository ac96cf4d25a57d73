// Ctrl/Cmd+Z undoes and Ctrl/Cmd+Shift+Z redoes the newest local action, outside text fields;
// inside one the field keeps the key for its own undo.

export interface KeyChord {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

// Fields whose keys are their own: inputs, text areas, selects, editable content and the
// terminal emulator's viewport.
const EDITABLE_SELECTOR = "input, textarea, select, [contenteditable='true'], .xterm-viewport";

export function isEditableTarget(target: EventTarget | null): boolean {
  const element = target as { closest?: (selector: string) => unknown } | null;
  return typeof element?.closest === "function" && element.closest(EDITABLE_SELECTOR) !== null;
}

/** The step a key asks for, or null when the key is not the shortcut here. */
export function undoRedoOf(chord: KeyChord, editable: boolean): "undo" | "redo" | null {
  if (editable || chord.altKey || !(chord.ctrlKey || chord.metaKey) || chord.key.toLowerCase() !== "z") return null;
  return chord.shiftKey ? "redo" : "undo";
}
