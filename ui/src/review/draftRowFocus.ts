// Focusing a file's row of a draft section from outside it: the section may not have drawn that
// row (a long section draws the rows near its view), so it is asked to scroll to it first.
export const REVEAL_DRAFT_ROW_EVENT = "vellumark:reveal-draft-row";

export function focusDraftRow(rows: HTMLElement | null | undefined, path: string): void {
  rows?.dispatchEvent(new CustomEvent(REVEAL_DRAFT_ROW_EVENT, { detail: { path } }));
}
