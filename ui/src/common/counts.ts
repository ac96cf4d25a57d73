// Counts in words: the singular for exactly one, the plural for any other number; a count the
// program does not know is a dash, never a question mark.

/** "{n} {word}" with the word's plural for any count but 1. */
export const counted = (count: number, singular: string, plural = `${singular}s`): string =>
  `${count} ${count === 1 ? singular : plural}`;

/** The word alone, as `counted` would choose it. */
export const countWord = (count: number, singular: string, plural = `${singular}s`): string =>
  count === 1 ? singular : plural;

export const UNKNOWN_COUNT = "—";

/** A line or file count that may be unknown (a binary file, a count not read yet). */
export const knownCount = (count: number | null | undefined): string =>
  count === null || count === undefined ? UNKNOWN_COUNT : String(count);
