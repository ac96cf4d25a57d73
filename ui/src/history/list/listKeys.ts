// Which of the history list's own keys a key press is: refresh, the recomposition's drop, Tab
// into the review, the first file's diff, or a move through the rows (left to the list).
import { opensFirstFileDiff } from "../../shortcuts/firstFileDiff";

export interface ListKeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  repeat: boolean;
  isComposing: boolean;
}

export type ListKeyAction =
  | "refresh"
  /** The key is the list's but does nothing now (a held-down refresh). */
  | "swallow"
  | "dropFocused"
  | "focusReview"
  | "openFirstFile"
  | "moveOrSearch"
  | "ignore";

export function listKeyAction(press: ListKeyPress, recomposing: boolean): ListKeyAction {
  const command = press.ctrlKey || press.metaKey;
  const bare = !command && !press.altKey;
  if (recomposing && bare && (press.key === "Delete" || press.key === "Backspace")) return "dropFocused";
  if (command && !press.shiftKey && !press.altKey && press.key.toLowerCase() === "r") {
    if (press.isComposing) return "ignore";
    return press.repeat ? "swallow" : "refresh";
  }
  if (!bare) return "ignore";
  if (press.key === "Tab") return press.shiftKey ? "ignore" : "focusReview";
  if (opensFirstFileDiff(press.key, press.shiftKey)) return "openFirstFile";
  return "moveOrSearch";
}
