// Enter (also ArrowRight, ArrowLeft, "h" and "l") on the history list opens the selection's first
// file in the review: the review panel has already picked it as the selected file.
import { reviewDiff } from "../review/reviewController";
import { workspace } from "../store/workspace";
import { FOCUS_REVIEW_PANEL_EVENT } from "../shell/windowEvents";

const FIRST_FILE_KEYS = new Set(["Enter", "ArrowRight", "ArrowLeft", "h", "l"]);

export const opensFirstFileDiff = (key: string, shift: boolean): boolean => !shift && FIRST_FILE_KEYS.has(key);

/** Opens the picked file's diff; for the uncommitted changes the draft review takes the focus. */
export function openFirstFileDiff(): void {
  const file = reviewDiff.getState().file;
  if (file?.source) void reviewDiff.open(file);
  else if (workspace.getState().selection.draftSelected) window.dispatchEvent(new Event(FOCUS_REVIEW_PANEL_EVENT));
}
