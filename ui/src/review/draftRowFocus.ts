// Focusing a file's row of a draft section from outside it: the section may not have drawn that
// row (a long section draws the rows near its view), so it is asked to scroll to it first.
import { REVEAL_DRAFT_ROW_EVENT } from "../shell/windowEvents";

export function focusDraftRow(rows: HTMLElement | null | undefined, path: string): void {
  rows?.dispatchEvent(new CustomEvent(REVEAL_DRAFT_ROW_EVENT, { detail: { path } }));
}
