// How the empty state words a repository error: a Git that could not be started gets a
// shorter lead and the offer to install Git; a folder that is gone says so in a heading and
// offers to find it; a failed git run is said as a sentence with git's words as its details.
import { errorKind } from "../ipc/errors";
import { inlineFailureText, presentFailure } from "../ipc/failurePresentation";

export const GIT_MISSING_PREFIX = "Git is not installed or could not be started:";
export const GIT_DOWNLOAD_URL = "https://git-scm.com/downloads";

export interface EmptyStateError {
  heading: string | null;
  text: string;
  /** What git printed, folded under the text. */
  details: string | null;
  offerGitInstall: boolean;
  /** The folder the error names is gone: the way out is to find it where it went. */
  offerLocate: boolean;
  /** Where the text names a path at its end: the words before it, drawn apart so the path
   * wraps as a path and never at one of its hyphens. */
  pathAt: number | null;
}

export function emptyStateError(error: string, cause?: unknown): EmptyStateError {
  const plain: EmptyStateError = { heading: null, text: error, details: null, offerGitInstall: false, offerLocate: false, pathAt: null };
  if (error.startsWith(GIT_MISSING_PREFIX)) return { ...plain, text: `Git could not be started:${error.slice(GIT_MISSING_PREFIX.length)}`, offerGitInstall: true };
  // The kind is only trusted when it came with this very message, as the workspace shows it.
  const known = cause !== undefined && cause !== null && inlineFailureText(cause) === error;
  if (known && errorKind(cause) === "repositoryNotFound") {
    const colon = error.indexOf(": ");
    return { ...plain, heading: "Folder not found", offerLocate: true, pathAt: colon < 0 ? null : colon + 2 };
  }
  if (!known || errorKind(cause) !== "gitFailed") return plain;
  const shown = presentFailure(cause, undefined, { action: "open this folder" });
  return { ...plain, text: shown.text, details: shown.details };
}

export function browserFailureLine(): string {
  return `Could not open your browser. Download Git at ${GIT_DOWNLOAD_URL}.`;
}
