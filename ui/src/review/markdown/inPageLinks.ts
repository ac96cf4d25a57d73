// Links in the rendered review: web links open in the system browser, "#anchor" scrolls inside
// the document, others do nothing.
import type { MouseEvent as ReactMouseEvent } from "react";
import { openExternalUrl } from "../../ipc";

export interface PendingLink {
  anchor: string;
  side: string;
}

/** Scrolls to the heading of an in-page link, on the link's side first; false when it is not drawn. */
export function scrollToAnchor(root: Element, anchor: string, side: string): boolean {
  const selector = `[data-anchor="${CSS.escape(anchor)}"]`;
  const found = root.querySelector(`.md-block[data-side="${side}"] ${selector}`) ?? root.querySelector(selector);
  found?.scrollIntoView({ block: "start" });
  return found !== null;
}

/** Follows a clicked link; an in-page link to a part not drawn yet is handed to `pending`. */
export function followLink(event: ReactMouseEvent<HTMLDivElement>, complete: boolean, pending: (link: PendingLink) => void): void {
  const link = (event.target as Element).closest("a");
  if (!link || !event.currentTarget.contains(link)) return;
  event.preventDefault();
  const href = link.getAttribute("href") ?? "";
  if (/^https?:\/\//i.test(href)) void openExternalUrl(href).catch(() => undefined);
  else if (href.startsWith("#") && href.length > 1) {
    const anchor = decodeURIComponent(href.slice(1));
    const side = link.closest<HTMLElement>(".md-block")?.dataset.side ?? "new";
    if (!scrollToAnchor(event.currentTarget, anchor, side) && !complete) pending({ anchor, side });
  }
}
