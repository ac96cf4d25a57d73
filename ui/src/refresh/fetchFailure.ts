// What an automatic fetch failure shows, and which tags it says would be clobbered.
import { gitErrorMessage, isAuthenticationFailure, isCancelled, isRefusal } from "../ipc/errors";
import { CANCELLED_TEXT } from "../ipc/failurePresentation";
import { isUnavailableCommand } from "../repository/unavailableCommand";

export const AUTH_PAUSE_NOTE = "Automatic fetch is paused. Check your Git credentials, then use Fetch to retry.";

const CLOBBER_LINE = /!\s+\[rejected\]\s+(\S+)\s+->\s+\S+\s+\(would clobber existing tag\)/g;
const COULD_NOT_FETCH = /error:\s+could not fetch \S+/gi;
const OTHER_FAILURE = /fatal:|error:|\[rejected\]|\[remote rejected\]/i;

export function clobberedTags(text: string): string[] {
  const names: string[] = [];
  for (const match of text.matchAll(CLOBBER_LINE)) if (!names.includes(match[1])) names.push(match[1]);
  return names;
}

// Whether the output reports something besides the clobbered tags.
export function hasOtherFailure(text: string): boolean {
  return OTHER_FAILURE.test(text.replace(CLOBBER_LINE, "").replace(COULD_NOT_FETCH, ""));
}

export type FetchFailureOutcome =
  | { kind: "cancelled"; message: string }
  | { kind: "clobber"; tags: string[] }
  | { kind: "silent" }
  | { kind: "error"; message: string; authentication: boolean };

export function classifyFetchFailure(failure: unknown): FetchFailureOutcome {
  if (isCancelled(failure)) return { kind: "cancelled", message: CANCELLED_TEXT };
  const text = gitErrorMessage(failure);
  if (text.includes("would clobber existing tag")) {
    const tags = clobberedTags(text);
    if (tags.length > 0) return { kind: "clobber", tags };
  }
  // The program declined before it ran anything (no remote left, a bare repository, an
  // operation in progress, another writer at work): the user did not ask, so nothing failed.
  if (isRefusal(failure) || isUnavailableCommand(text)) return { kind: "silent" };
  const authentication = isAuthenticationFailure(failure);
  return { kind: "error", message: authentication ? `${text}\n\n${AUTH_PAUSE_NOTE}` : text, authentication };
}
