// What the generated commit messages leave behind per repository: the commit conventions the
// agent inferred once (so later requests skip reading history), and whether the user asked not
// to be warned about default sessions using tokens.
import { storageGet, storageGetJson, storageSet, storageSetJson } from "../../preferences/storage";

export const COMMIT_CONVENTIONS_KEY = "vellumark:commit-message-conventions";
export const TOKEN_WARNING_DISMISSED_KEY = "vellumark:commit-message-token-warning-dismissed";

const CONVENTIONS_CHARS = 1_000;

function readConventionsMap(): Record<string, string> {
  const value = storageGetJson(COMMIT_CONVENTIONS_KEY);
  if (typeof value !== "object" || value === null || Array.isArray(value)) return {};
  const map: Record<string, string> = {};
  for (const [path, text] of Object.entries(value as Record<string, unknown>)) {
    const trimmed = typeof text === "string" ? text.trim().slice(0, CONVENTIONS_CHARS) : "";
    if (trimmed) map[path] = trimmed;
  }
  return map;
}

export function readCommitConventions(repositoryPath: string): string | null {
  return readConventionsMap()[repositoryPath] ?? null;
}

/** Trimmed and cut to 1,000 characters; a blank text changes nothing. */
export function storeCommitConventions(repositoryPath: string, conventions: string): void {
  const trimmed = conventions.trim().slice(0, CONVENTIONS_CHARS);
  if (!trimmed) return;
  storageSetJson(COMMIT_CONVENTIONS_KEY, { ...readConventionsMap(), [repositoryPath]: trimmed });
}

export const readTokenWarningDismissed = (): boolean => storageGet(TOKEN_WARNING_DISMISSED_KEY) === "true";

export function storeTokenWarningDismissed(): void {
  storageSet(TOKEN_WARNING_DISMISSED_KEY, "true");
}
