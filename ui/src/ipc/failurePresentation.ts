// How a failure is shown, decided by its kind: a cancel and a refusal are said plainly rather
// than as errors, a conflict hands over to the recovery of the operation it stopped, a held lock
// says that another git is running, and the SSH key guidance follows a refused key. The
// backend's words stay as they are; only the "Git failed: " of a refusal, which no git run
// failed, is left off.
import { CommandError, detectGuidancePlatform, errorKind, gitErrorMessage, gitFailureOf, type GuidancePlatform } from "./errors";

export type FailureTone = "message" | "conflict" | "error";

export interface ShownFailure {
  /** "message": said as a plain result; "conflict": the operation waits for its conflicts to be
   * resolved (the text is what to show when no operation turns out to be in progress);
   * "error": shown as an error. */
  tone: FailureTone;
  text: string;
}

export const CANCELLED_TEXT = "Git operation cancelled.";

const GIT_FAILED_PREFIX = "Git failed: ";

/** The words after the kind's prefix, as a sentence: its first letter capitalised, a full stop at
 * its end. */
function asSentence(failure: unknown, text: string): string {
  const words = errorKind(failure) === "gitFailed" && text.startsWith(GIT_FAILED_PREFIX) ? text.slice(GIT_FAILED_PREFIX.length) : text;
  const trimmed = words.trim();
  if (trimmed === "") return text;
  const capitalised = trimmed[0].toUpperCase() + trimmed.slice(1);
  return /[.!?]$/.test(capitalised) ? capitalised : `${capitalised}.`;
}

export function lockHeldText(lockFile: string | null): string {
  const held = lockFile === null ? "a lock file of this repository is held" : `${lockFile} is held`;
  const remove = lockFile === null ? "" : ` If no Git process is running, delete ${lockFile} and try again.`;
  return `Another Git process seems to be running in this repository: ${held}. Wait for it to finish, then try again.${remove}`;
}

export function presentFailure(failure: unknown, platform: GuidancePlatform = detectGuidancePlatform()): ShownFailure {
  const text = gitErrorMessage(failure, platform);
  switch (gitFailureOf(failure)) {
    case "cancelled":
      return { tone: "message", text: CANCELLED_TEXT };
    case "refused":
      return { tone: "message", text: asSentence(failure, text) };
    case "conflict":
      return { tone: "conflict", text };
    case "lockHeld":
      return { tone: "error", text: lockHeldText(failure instanceof CommandError ? failure.lockFile : null) };
    case "notStarted":
      return { tone: "error", text: asSentence(failure, text) };
    default:
      return { tone: "error", text };
  }
}

/** Where a failure outside an action's frame is shown: the error, or the plain result line. */
export interface FailureFeedback {
  setError(text: string): void;
  setMessage(text: string): void;
}

/** Shows a failure of a step that has no operation to hand a conflict to. */
export function showFailure(feedback: FailureFeedback, failure: unknown): void {
  const shown = presentFailure(failure);
  if (shown.tone === "message") feedback.setMessage(shown.text);
  else feedback.setError(shown.text);
}
