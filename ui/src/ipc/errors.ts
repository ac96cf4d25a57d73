// How failures become text, and the classes of Git failures the interface reacts to.

// The message of an error the interface raised itself, otherwise the value as text (the
// backend's message string).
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

// The text of a branch, synchronisation or link failure, with the SSH guidance when the
// failure is an SSH authentication failure.
export function gitErrorMessage(error: unknown, platform: GuidancePlatform = detectGuidancePlatform()): string {
  const text = rawErrorText(error);
  if (!isSshAuthenticationError(text)) return text;
  return `${text}\n\n${sshGuidance(platform)}`;
}

// The backend reports a cancelled run as a git failure, so its text may carry that kind's
// prefix ("Git failed: Git operation cancelled."); both forms mean the user cancelled.
export function isCancelledError(message: string): boolean {
  const cancelled = "Git operation cancelled.";
  return message.startsWith(cancelled) || message.startsWith(`Git failed: ${cancelled}`);
}

export function isNotRepositoryError(message: string): boolean {
  return message.startsWith("path is not a Git repository:");
}

export function isGitUnavailableError(message: string): boolean {
  return message.startsWith("Git is not installed or could not be started:");
}

export function isNoRemoteError(message: string): boolean {
  return message.includes("add a remote before fetching");
}

const SSH_AUTH_FRAGMENTS = [
  "permission denied (publickey",
  "sign_and_send_pubkey",
  "agent refused operation",
  "error connecting to agent",
  "no such identity",
];

export function isSshAuthenticationError(message: string): boolean {
  const text = message.toLowerCase();
  if (SSH_AUTH_FRAGMENTS.some((fragment) => text.includes(fragment))) return true;
  if (/identity file .+ not accessible/.test(text)) return true;
  return (
    text.includes("could not read from remote repository") &&
    (text.includes("publickey") || text.includes("git@") || text.includes("ssh"))
  );
}

const GIT_AUTH_PATTERNS = [
  /authentication (?:failed|required)/i,
  /could not read (?:username|password)|terminal prompts disabled|cannot prompt/i,
  /user interactiv(?:ity|ion) (?:has been |is )?(?:required|disabled)/i,
  /interactive prompts? (?:have been |are |is )?disabled/i,
  /host key verification failed|permission denied.*(?:publickey|password)/i,
  /requested URL returned error: (?:401|403)|repository not found|access denied/i,
  /automatic git cannot safely disable prompts|selected vellumark ssh key is unavailable/i,
];

export function isGitAuthenticationError(message: string): boolean {
  return isSshAuthenticationError(message) || GIT_AUTH_PATTERNS.some((pattern) => pattern.test(message));
}

const REMOTE_MOVED_FRAGMENTS = [
  "fetch first",
  "non-fast-forward",
  "remote contains work",
  "tip is behind",
  "behind its remote",
];

export function isPushRejectedByRemoteMove(message: string): boolean {
  const text = message.toLowerCase();
  return (
    text.includes("failed to push some refs") &&
    REMOTE_MOVED_FRAGMENTS.some((fragment) => text.includes(fragment))
  );
}

// "... local branch `name` already exists"
export function isExistingLocalBranchError(message: string): boolean {
  return /local branch `[^`]+` already exists$/.test(message);
}
