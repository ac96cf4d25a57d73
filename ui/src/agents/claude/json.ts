// Readers for the loosely shaped JSON that Claude Code writes: a value is taken only when it has
// the expected type, everything else reads as absent.

export type JsonObject = Record<string, unknown>;

export function objectOf(value: unknown): JsonObject | null {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as JsonObject) : null;
}

export function textOf(value: unknown): string | null {
  return typeof value === "string" ? value : null;
}

/** A string that is not blank, else null. */
export function filledText(value: unknown): string | null {
  return typeof value === "string" && value.trim() !== "" ? value : null;
}

export function arrayOf(value: unknown): unknown[] {
  return Array.isArray(value) ? value : [];
}

export function numberOf(value: unknown): number | null {
  return typeof value === "number" && Number.isFinite(value) ? value : null;
}

/** The first key of `keys` whose value is a non-blank string. */
export function firstFilled(object: JsonObject | null, keys: readonly string[]): string | null {
  if (!object) return null;
  for (const key of keys) {
    const text = filledText(object[key]);
    if (text !== null) return text;
  }
  return null;
}

/** The text of message content: a string as it is, or the string `text` of each block, joined. */
export function contentText(content: unknown, separator = ""): string | null {
  if (typeof content === "string") return content;
  if (!Array.isArray(content)) return null;
  const parts = content.map((block) => textOf(objectOf(block)?.text)).filter((text): text is string => text !== null);
  return parts.length > 0 ? parts.join(separator) : null;
}
