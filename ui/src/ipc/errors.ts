// How failures become text, and the kinds of failures the interface reacts to. The backend
// classifies each of its errors once and the kind comes beside the message, so no kind is guessed
// from the message's words.
import type { AppErrorKind, CommandFailure, GitFailure } from "./generated/commandResults";

// Every kind the backend has, so that a kind this interface does not know yet is told apart
// (a Record names each one: a new kind fails the type check here).
const APP_ERROR_KINDS: Record<AppErrorKind, true> = {
  repositoryNotFound: true,
  notARepository: true,
  gitUnavailable: true,
  gitFailed: true,
  invalidRepositoryPath: true,
  settingsRead: true,
  settingsWrite: true,
};
const GIT_FAILURES: Record<GitFailure, true> = {
  unclassified: true,
  lockHeld: true,
  nonFastForward: true,
  conflict: true,
  authentication: true,
  notARepository: true,
  invalidConfiguration: true,
  timedOut: true,
  cancelled: true,
  sshKey: true,
  notStarted: true,
  refused: true,
  stale: true,
};

/** A command that failed with one of the backend's errors: its message as the backend wrote it,
 * and what kind of failure it is. Any other failure (arguments refused before the work, the
 * shell's own, a command's plain message) arrives as its message string alone. */
export class CommandError extends Error {
  readonly kind: AppErrorKind;
  readonly gitFailure: GitFailure;
  /** The lock file another git holds, as git named it. */
  readonly lockFile: string | null;

  constructor(failure: CommandFailure) {
    super(failure.message);
    this.name = "CommandError";
    this.kind = failure.kind;
    this.gitFailure = failure.gitFailure;
    this.lockFile = failure.lockFile ?? null;
  }
}

const oneOf = <T extends string>(values: Record<T, true>, value: unknown): value is T =>
  typeof value === "string" && Object.hasOwn(values, value);

/** The bridge's rejection as callers receive it: a failure that names its kind becomes a
 * CommandError; a kind this interface does not know counts as unclassified; anything else is
 * passed on as it came. */
export function commandRejection(value: unknown): unknown {
  if (typeof value !== "object" || value === null) return value;
  const { message, kind, gitFailure, lockFile } = value as Record<string, unknown>;
  if (typeof message !== "string") return value;
  return new CommandError({
    message,
    kind: oneOf(APP_ERROR_KINDS, kind) ? kind : "gitFailed",
    gitFailure: oneOf(GIT_FAILURES, gitFailure) ? gitFailure : "unclassified",
    lockFile: typeof lockFile === "string" ? lockFile : undefined,
  });
}

/** The kind of a backend error; null for a failure that came without one. */
export const errorKind = (failure: unknown): AppErrorKind | null => (failure instanceof CommandError ? failure.kind : null);

/** The class of the git failure behind a backend error; "unclassified" for any other failure. */
export const gitFailureOf = (failure: unknown): GitFailure => (failure instanceof CommandError ? failure.gitFailure : "unclassified");

/** The user cancelled the run. */
export const isCancelled = (failure: unknown): boolean => gitFailureOf(failure) === "cancelled";

/** The remote refused the credentials or the SSH key, or none could be given without a prompt. */
export const isAuthenticationFailure = (failure: unknown): boolean => {
  const kind = gitFailureOf(failure);
  return kind === "authentication" || kind === "sshKey";
};

/** The program declined before it changed anything: a plain refusal, or one because what the
 * request was made against has changed since. */
export const isRefusal = (failure: unknown): boolean => {
  const kind = gitFailureOf(failure);
  return kind === "refused" || kind === "stale";
};

/** What the request was made against has changed since (a plan whose HEAD moved, a history page
 * whose history was rewritten): asking again from the current state may do. */
export const isStale = (failure: unknown): boolean => gitFailureOf(failure) === "stale";

/** The remote branch moved on, or a branch has diverged: no fast-forward is possible. */
export const isRemoteMoved = (failure: unknown): boolean => gitFailureOf(failure) === "nonFastForward";

// The message of an error the interface raised itself or of a backend error, otherwise the
// value as text (the backend's message string).
export function errorMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}

export type GuidancePlatform = "windows" | "macos" | "linux" | "other";

export function detectGuidancePlatform(
  userAgent: string = typeof navigator === "undefined" ? "" : navigator.userAgent,
  platform: string = typeof navigator === "undefined" ? "" : navigator.platform,
): GuidancePlatform {
  const text = `${userAgent} ${platform}`.toLowerCase();
  if (text.includes("win")) return "windows";
  if (text.includes("mac")) return "macos";
  if (text.includes("linux") || text.includes("x11")) return "linux";
  return "other";
}

const SSH_GUIDANCE: Record<GuidancePlatform, [command: string, advice: string]> = {
  windows: [
    "ssh-add %USERPROFILE%\\.ssh\\<key-file>",
    "If it keeps happening after restart, make sure the OpenSSH Authentication Agent service is running and your SSH config points at the right IdentityFile.",
  ],
  macos: [
    "ssh-add --apple-use-keychain ~/.ssh/<key-file>",
    "If it keeps happening after restart, check ~/.ssh/config for AddKeysToAgent yes, UseKeychain yes, and the right IdentityFile for this host.",
  ],
  linux: [
    "ssh-add ~/.ssh/<key-file>",
    "If it keeps happening after login, add the key through your desktop keyring or SSH agent startup.",
  ],
  other: [
    "ssh-add ~/.ssh/<key-file>",
    "If it keeps happening after restart, check your SSH agent setup and the IdentityFile for this host.",
  ],
};

export function sshGuidance(platform: GuidancePlatform): string {
  const [command, advice] = SSH_GUIDANCE[platform];
  return ["SSH key check: your key may not be loaded into ssh-agent. Try:", command, "", advice].join(
    "\n",
  );
}

function rawErrorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  return "Unknown error";
}

// The text of a failure, with the SSH guidance when the SSH key was refused or unavailable.
export function gitErrorMessage(error: unknown, platform: GuidancePlatform = detectGuidancePlatform()): string {
  const text = rawErrorText(error);
  if (gitFailureOf(error) !== "sshKey") return text;
  return `${text}\n\n${sshGuidance(platform)}`;
}
