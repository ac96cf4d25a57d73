// How the empty state words a repository error: a Git that could not be started gets a
// shorter lead and the offer to install Git.

export const GIT_MISSING_PREFIX = "Git is not installed or could not be started:";
export const GIT_DOWNLOAD_URL = "https://git-scm.com/downloads";

export interface EmptyStateError {
  text: string;
  offerGitInstall: boolean;
}

export function emptyStateError(error: string): EmptyStateError {
  if (!error.startsWith(GIT_MISSING_PREFIX)) return { text: error, offerGitInstall: false };
  return { text: `Git could not be started:${error.slice(GIT_MISSING_PREFIX.length)}`, offerGitInstall: true };
}

export function browserFailureLine(): string {
  return `Could not open your browser. Download Git at ${GIT_DOWNLOAD_URL}.`;
}
