// How an agent's failure reads in the conversation: rate-limit failures, however the agent words
// them, become one sentence; other failures show their own text.
import { objectOf, textOf } from "./json";

export const RATE_LIMIT_ERROR_TEXT = "You have hit your rate limits. Continue by upgrading your plan or wait until the reset";

const RATE_LIMIT_PATTERN = /rate.?limit|usage limit|quota exceeded|too many requests|(?<!\d)429(?!\d)/i;

export const isRateLimitText = (text: string): boolean => RATE_LIMIT_PATTERN.test(text);

/** The text the error line shows for a failure message. */
export const shownErrorText = (text: string): string => (isRateLimitText(text) ? RATE_LIMIT_ERROR_TEXT : text);

// Where a failure's words sit in the records Claude Code writes; kinds, ids and subtypes are skipped.
const TEXT_KEYS = ["error", "message", "result", "detail", "reason", "errors", "content", "text"] as const;

/** The first non-blank text of a failure record, looked up through the keys that carry words. */
export function firstFailureText(value: unknown, depth = 0): string | null {
  if (depth > 6) return null;
  const text = textOf(value);
  if (text !== null) return text.trim() === "" ? null : text;
  if (Array.isArray(value)) {
    for (const item of value) {
      const found = firstFailureText(item, depth + 1);
      if (found !== null) return found;
    }
    return null;
  }
  const object = objectOf(value);
  if (!object) return null;
  for (const key of TEXT_KEYS) {
    const found = firstFailureText(object[key], depth + 1);
    if (found !== null) return found;
  }
  return null;
}
