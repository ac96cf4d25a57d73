// When a conversation can only be read here: another program holds it for writing (the view
// then follows it), or the agent is disabled or missing (its saved conversation stays readable).
import { objectOf, textOf } from "./json";

export const DISABLED_TEXT = "Claude Code is disabled or its executable is unavailable";
export const CODEX_DISABLED_TEXT = "Codex is disabled or its executable is unavailable";
export const FOLLOWING_TITLE = "Following a session open for writing elsewhere";
export const FOLLOWING_TEXT = "remains live here, but its composer is read-only until the other writer releases it.";
export const RELOAD_LABEL = "Try reload with write access";
export const DISABLED_TITLE = "Viewing a saved conversation read-only";
export const DISABLED_NOTE = "remains readable here. Enable the provider and configure its executable in Settings → AI to resume writing.";
export const FOLLOW_REFRESH_MS = 1_000;
export const WRITER_RETRY_MS = 750;

export type ReadOnlyMode = { kind: "writer"; message: string } | { kind: "disabled"; message: string };

const WRITER_PHRASES = /already has an active writer|another active writer|is being written|is locked for writing/i;

/** The failure's own words: without the app-server prefix, and the `message` of a JSON text. */
function failureWords(message: string): string {
  const text = message.replace(/^Codex app-server request failed:\s*/, "");
  try {
    return textOf(objectOf(JSON.parse(text))?.message) ?? text;
  } catch {
    return text;
  }
}

/** Another program writes the conversation: a thread or session, an id, and a writer phrase. */
export function isWriterConflict(message: string): boolean {
  const words = failureWords(message);
  return /\b(thread|session)\b/i.test(words) && /[A-Za-z0-9]*\d[A-Za-z0-9-]{5,}/.test(words) && WRITER_PHRASES.test(words);
}

/** The read-only mode a start or send failure puts the view in, or null. */
export function readOnlyModeOf(message: string): ReadOnlyMode | null {
  if (isWriterConflict(message)) return { kind: "writer", message };
  if (message.includes(DISABLED_TEXT) || message.includes(CODEX_DISABLED_TEXT)) return { kind: "disabled", message };
  return null;
}
