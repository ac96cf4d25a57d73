import { counted } from "../common/counts";
// When the composer's button and its keys may create a commit, amend HEAD or stash.

export type ComposerAction = "commit" | "amend" | "stash";

export interface SubmitContext {
  action: ComposerAction;
  stagedCount: number;
  subject: string;
  commitPending: boolean;
  amendLoading: boolean;
  /** HEAD is a commit (not unborn), so there is something to amend. */
  canAmend: boolean;
}

export function submitLabel(action: ComposerAction, stagedCount: number): string {
  switch (action) {
    // With nothing staged the button is disabled: it says what would enable it.
    case "stash":
      return stagedCount === 0 ? "Stage files to stash" : `Stash ${counted(stagedCount, "staged file")}`;
    case "amend":
      return stagedCount === 0 ? "Amend commit message" : `Amend with ${counted(stagedCount, "file")}`;
    case "commit":
      return stagedCount === 0 ? "Stage files to commit" : `Commit ${counted(stagedCount, "file")}`;
  }
}

const blank = (text: string) => text.trim() === "";

export function submitDisabled(context: SubmitContext): boolean {
  if (context.commitPending || context.amendLoading) return true;
  if (context.stagedCount === 0 && context.action !== "amend") return true;
  return blank(context.subject) && context.action !== "stash";
}

/** The keys ask for one kind of submit whatever the picker shows. */
export function keyboardSubmitAllowed(kind: ComposerAction, context: SubmitContext): boolean {
  if (context.commitPending || context.amendLoading) return false;
  if (context.stagedCount === 0 && kind !== "amend") return false;
  switch (kind) {
    case "stash":
      return true;
    case "amend":
      return context.canAmend && !blank(context.subject);
    case "commit":
      return !blank(context.subject);
  }
}

/** Ctrl+Cmd+Enter or Ctrl+Alt+Enter stashes, Cmd/Ctrl+Shift+Enter amends, Cmd/Ctrl+Enter commits. */
export function submitKeyOf(event: { key: string; ctrlKey: boolean; metaKey: boolean; altKey: boolean; shiftKey: boolean }): ComposerAction | null {
  if (event.key !== "Enter") return null;
  if (event.ctrlKey && (event.metaKey || event.altKey)) return "stash";
  if (!(event.ctrlKey || event.metaKey)) return null;
  return event.shiftKey ? "amend" : "commit";
}
