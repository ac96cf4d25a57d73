// How the composer's two fields react to keys and pastes: a pasted message fills both fields,
// and Ctrl/Cmd+A selects the whole message across them until a key or press ends it.
import { splitMessage, type CommitMessage } from "./commitMessage";

export interface KeyLike {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

export type WholeMessageStep =
  | { kind: "select" }
  | { kind: "replace"; message: CommitMessage }
  | { kind: "end" }
  | { kind: "none" };

const ENDING_KEYS = new Set(["Escape", "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Home", "End", "Tab"]);
const CLEARING_KEYS = new Set(["Backspace", "Delete", "Enter"]);
const EMPTY: CommitMessage = { subject: "", description: "" };

export const isSelectAll = (event: KeyLike): boolean =>
  (event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey && event.key.toLowerCase() === "a";

/** A key in either field; `selected` says the whole message is selected now. */
export function wholeMessageKey(event: KeyLike, selected: boolean): WholeMessageStep {
  if (isSelectAll(event)) return { kind: "select" };
  if (!selected) return { kind: "none" };
  if (CLEARING_KEYS.has(event.key)) return { kind: "replace", message: EMPTY };
  if (ENDING_KEYS.has(event.key)) return { kind: "end" };
  if (event.key.length === 1 && !event.ctrlKey && !event.metaKey && !event.altKey) return { kind: "replace", message: { subject: event.key, description: "" } };
  return { kind: "none" };
}

/**
 * A paste that fills the whole message, or null when the field takes it as usual: a text with
 * a line break pasted in the subject, one with a blank line in an empty description.
 */
export function pastedMessage(field: "subject" | "description", text: string, description: string): CommitMessage | null {
  const normalised = text.replace(/\r\n/g, "\n");
  if (field === "subject" && normalised.includes("\n")) return splitMessage(normalised);
  if (field === "description" && description === "" && normalised.includes("\n\n")) return splitMessage(normalised);
  return null;
}
