// Claude Code answers with an authentication failure when its sign-in ran out: the tab then
// offers to sign in through the system terminal (Vellumark never sees the credentials).
export const SIGN_IN_TITLE = "Claude needs you to sign in again";
export const SIGN_IN_BUTTON = "Sign in in Terminal";
export const SIGN_IN_OPENING = "Opening Terminal…";
export const SIGN_IN_RETRY = "Retry Claude";
export const SIGN_IN_COMMAND = "claude /login";
export const SIGN_IN_NOTE_BEFORE = "Complete ";
export const SIGN_IN_NOTE_AFTER = " in your system terminal, then retry Claude. Vellumark does not receive or store your credentials.";

const AUTHENTICATION_FAILURE = /failed to authenticate|oauth session|authentication required|not authenticated|not logged in/i;

/** Whether an error of the session says that Claude Code must sign in again. */
export const needsSignIn = (error: string | null | undefined): boolean => typeof error === "string" && AUTHENTICATION_FAILURE.test(error);
