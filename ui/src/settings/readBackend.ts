// The answer of query_git_read_backend, checked before anything is shown from it.

import type { ReadBackendStatus } from "../ipc/generated/commandResults";

export type { ReadBackendStatus };

export const INVALID_BACKEND_RESPONSE = "Invalid backend response";
export const READ_BACKEND_READ_FAILED = "Could not read the Git backend setting.";
export const READ_BACKEND_SAVE_FAILED = "Could not save the Git backend setting. Your previous choice is kept.";

export function checkReadBackendStatus(answer: unknown): ReadBackendStatus {
  const value = answer as Record<string, unknown> | null;
  if (typeof value !== "object" || value === null || Array.isArray(value)) throw new Error(INVALID_BACKEND_RESPONSE);
  const flags = ["libraryAvailable", "forceGitCli", "environmentOverride", "customGitOverride"] as const;
  if (!flags.every((flag) => typeof value[flag] === "boolean")) throw new Error(INVALID_BACKEND_RESPONSE);
  const status = value as unknown as ReadBackendStatus;
  if (status.backend === "cli") return pick(status);
  if (status.backend === "libgit2" && status.libraryAvailable && !status.forceGitCli && !status.customGitOverride) {
    return pick(status);
  }
  throw new Error(INVALID_BACKEND_RESPONSE);
}

function pick(status: ReadBackendStatus): ReadBackendStatus {
  return {
    libraryAvailable: status.libraryAvailable,
    forceGitCli: status.forceGitCli,
    environmentOverride: status.environmentOverride,
    customGitOverride: status.customGitOverride,
    backend: status.backend,
  };
}

export const DIAGNOSTICS_FORCED_TEXT = "Diagnostics are enabled for this run by -v.";
export const DIAGNOSTICS_TEXT =
  "Save app, terminal, update check, and slow Git details to a local rotating log capped at 5 MB.";
export const DIAGNOSTICS_PRIVACY_TEXT =
  "Git entries include repository paths and command arguments; terminal input and output are never recorded.";

export function diagnosticsDescription(forced: boolean): string {
  return `${forced ? DIAGNOSTICS_FORCED_TEXT : DIAGNOSTICS_TEXT} ${DIAGNOSTICS_PRIVACY_TEXT}`;
}
