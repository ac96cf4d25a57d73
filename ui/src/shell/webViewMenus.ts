// Right-click belongs to the program: the web view's own menu (copy, links, "inspect") never
// opens, except in text fields, where cut, copy and paste are what the user expects.

interface EventTargetLike {
  closest?(selector: string): unknown;
}

const TEXT_FIELD = "input, textarea, [contenteditable='true'], [contenteditable='']";

/** Whether a context menu on `target` may show the web view's own menu. */
export function keepsNativeContextMenu(target: EventTargetLike | null): boolean {
  return typeof target?.closest === "function" && target.closest(TEXT_FIELD) !== null;
}

/** Suppresses the web view's menu everywhere but in text fields; returns the undo. */
export function suppressWebViewContextMenu(target: Pick<Window, "addEventListener" | "removeEventListener">): () => void {
  const onContextMenu = (event: Event) => {
    if (!keepsNativeContextMenu(event.target as EventTargetLike | null)) event.preventDefault();
  };
  target.addEventListener("contextmenu", onContextMenu);
  return () => target.removeEventListener("contextmenu", onContextMenu);
}
