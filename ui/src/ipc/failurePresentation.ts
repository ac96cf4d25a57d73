// How a failure is shown, decided by its kind: a cancel and a refusal (a stale one too) are said
// plainly rather than as errors, a conflict hands over to the recovery of the operation it
// stopped, a held lock says that another git is running, and the SSH key guidance follows a
// refused key. A failed git run is said as a sentence of this program with one or two ways
// out; what git printed is kept apart as the failure's details, folded away under the sentence
// (and in the console's Logs).
import type { GitFailure } from "./generated/commandResults";
import { CommandError, detectGuidancePlatform, errorKind, gitErrorMessage, gitFailureOf, sshGuidance, type GuidancePlatform } from "./errors";

export type FailureTone = "message" | "conflict" | "error";

/** A button beside a failure that leads out of it. */
export interface FailureWayOut {
  label: string;
  run: () => void;
}

export interface ShownFailure {
  /** "message": said as a plain result; "conflict": the operation waits for its conflicts to be
   * resolved (the text is what to show when no operation turns out to be in progress);
   * "error": shown as an error. */
  tone: FailureTone;
  text: string;
  /** What git printed, shown only on request; null when the text is all there is. */
  details: string | null;
  waysOut: readonly FailureWayOut[];
}

/** What the failing step adds to its failure: the action in words ("apply stash@{0}"), and the
 * ways out it offers for a kind of failure. */
export interface FailureContext {
  action?: string;
  /** What the step knows stood in the way, said when git's failure is of no known class. */
  because?: string;
  waysOut?: (failure: GitFailure) => readonly FailureWayOut[];
}

export const CANCELLED_TEXT = "Git operation cancelled.";

const GIT_FAILED_PREFIX = "Git failed: ";
const HTTPS_GUIDANCE = "\n\nHTTPS credential check:";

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

/** Why git stopped, in this program's words, by the class of the failure. */
function cause(gitFailure: GitFailure): string {
  switch (gitFailure) {
    case "conflict":
      return "Git stopped on conflicts";
    case "nonFastForward":
      return "the remote has commits that are not here yet. Pull, then try again";
    case "authentication":
      return "the remote refused the credentials";
    case "sshKey":
      return "the remote refused the SSH key";
    case "notARepository":
      return "the remote could not be reached as a Git repository";
    case "invalidConfiguration":
      return "Git could not read its configuration";
    default:
      return "Git stopped with an error";
  }
}

function capitalise(text: string): string {
  return text === "" ? text : text[0].toUpperCase() + text.slice(1);
}

/** A sentence of the program's, on a line of its own ahead of git's output ("Completed 1 of 3
 * tag pushes ... before retrying.\n\n<git's output>"), or alone. */
function leadingSentence(payload: string, gitFailure: GitFailure): { sentence: string; rest: string } | null {
  const split = payload.indexOf("\n\n");
  // A failure of a known class is said by its class; a line of git's is no refusal of ours.
  if (split < 0 && gitFailure !== "unclassified") return null;
  // A single line of the program's that is no refusal (what a half-done action left behind,
  // output of git's it could not read, a file-system error) comes without a class: it is all
  // there is, and is said as a sentence. The program's refusals never get here.
  if (split < 0) return isProgramLine(payload.trim()) ? { sentence: sentenceOf(payload.trim()), rest: "" } : null;
  const first = payload.slice(0, split);
  const rest = payload.slice(split + 2).trim();
  if (rest === "" || !isSentence(first)) return null;
  return { sentence: first, rest };
}

// git's own lines begin with a tag ("fatal:", "error:", "hint:"), a blank or a push report's
// mark; the program's own are sentences.
const isSentence = (text: string): boolean => !text.includes("\n") && /^[A-Z]/.test(text) && /[.!?]$/.test(text);
const isProgramLine = (text: string): boolean =>
  text !== "" && !text.includes("\n") && !/^(?:fatal|error|warning|hint|remote|usage):/i.test(text) && !/^[\s!=+*-]|^To /.test(text);
const sentenceOf = (text: string): string => {
  const capitalised = text[0].toUpperCase() + text.slice(1);
  return /[.!?]$/.test(capitalised) ? capitalised : `${capitalised}.`;
};

/** A failed git run: the program's sentence, and git's own words as the details. */
function gitRunFailure(failure: unknown, payload: string, gitFailure: GitFailure, context: FailureContext, platform: GuidancePlatform): { text: string; details: string } {
  const guidanceAt = payload.indexOf(HTTPS_GUIDANCE);
  const guidance = guidanceAt < 0 ? "" : payload.slice(guidanceAt);
  const output = guidanceAt < 0 ? payload : payload.slice(0, guidanceAt);
  const lead = leadingSentence(output, gitFailure);
  const because = gitFailure === "unclassified" && context.because ? context.because : cause(gitFailure);
  let text: string;
  if (lead) text = lead.sentence;
  else if (context.action) text = `Couldn't ${context.action}: ${because}.`;
  else text = `${capitalise(because)}.`;
  if (gitFailure === "lockHeld") text = lockHeldText(failure instanceof CommandError ? failure.lockFile : null);
  if (guidance) text += guidance;
  if (gitFailure === "sshKey") text += `\n\n${sshGuidance(platform)}`;
  return { text, details: (lead ? lead.rest : output).trim() };
}

export function presentFailure(failure: unknown, platform: GuidancePlatform = detectGuidancePlatform(), context: FailureContext = {}): ShownFailure {
  const gitFailure = gitFailureOf(failure);
  const waysOut = context.waysOut?.(gitFailure) ?? [];
  const plain = (tone: FailureTone, text: string): ShownFailure => ({ tone, text, details: null, waysOut });
  switch (gitFailure) {
    case "cancelled":
      return plain("message", CANCELLED_TEXT);
    case "refused":
    case "stale":
      return plain("message", asSentence(failure, gitErrorMessage(failure, platform)));
    case "notStarted":
    case "timedOut":
      return plain("error", asSentence(failure, gitErrorMessage(failure, platform)));
    default:
      break;
  }
  const message = failure instanceof Error ? failure.message : typeof failure === "string" ? failure : "Unknown error";
  if (errorKind(failure) === "gitFailed" && message.startsWith(GIT_FAILED_PREFIX)) {
    const shown = gitRunFailure(failure, message.slice(GIT_FAILED_PREFIX.length), gitFailure, context, platform);
    return { tone: gitFailure === "conflict" ? "conflict" : "error", text: shown.text, details: shown.details === "" ? null : shown.details, waysOut };
  }
  if (gitFailure === "lockHeld") return plain("error", lockHeldText(failure instanceof CommandError ? failure.lockFile : null));
  return plain(gitFailure === "conflict" ? "conflict" : "error", gitErrorMessage(failure, platform));
}

/** A failure as the one line of text a place shows inline (beside a field, in a pane's error
 * slot): a cancel, a refusal, a run that never started or ran out of time and a held lock as
 * presentFailure says them; any other failure as its message whole, git's output and all (with
 * the SSH key guidance after a refused key), since an inline line has no room for details folded
 * away. A place that stays quiet on a cancel checks
 * isCancelled before it shows anything. */
export function inlineFailureText(failure: unknown, platform: GuidancePlatform = detectGuidancePlatform()): string {
  switch (gitFailureOf(failure)) {
    case "cancelled":
    case "refused":
    case "stale":
    case "notStarted":
    case "timedOut":
    case "lockHeld":
      return presentFailure(failure, platform).text;
    default:
      return gitErrorMessage(failure, platform);
  }
}

/** The parts of a failure shown beside its sentence. */
export interface FailureExtras {
  details: string | null;
  waysOut: readonly FailureWayOut[];
}

/** Where a failure outside an action's frame is shown: the error, or the plain result line. */
export interface FailureFeedback {
  setError(text: string, extras?: FailureExtras): void;
  setMessage(text: string): void;
}

/** Shows a failure of a step that has no operation to hand a conflict to. */
export function showFailure(feedback: FailureFeedback, failure: unknown, context: FailureContext = {}): void {
  const shown = presentFailure(failure, detectGuidancePlatform(), context);
  if (shown.tone === "message") feedback.setMessage(shown.text);
  else feedback.setError(shown.text, { details: shown.details, waysOut: shown.waysOut });
}
