// The browser's filter text: a regular expression written "/expression/flags", or anchored with
// a leading "^" or a trailing "$" (where "**" stands for any text), else a substring. Both are
// case-insensitive. Expressions run on RE2, whose matching time grows only with the text, so no
// pattern a user types can stall the page; a pattern RE2 cannot compile is taken as plain text.
import { RE2JS } from "re2js";

export interface FileFilter {
  kind: "regex" | "text";
  /** A substring test's text in lower case: a path passes when its lower case holds it. */
  needle?: string;
  /** An expression's compiled form, for testing a whole tree at once. */
  expression?: RE2JS;
  /** Whether the path passes. */
  test(path: string): boolean;
  /** Where the first match lies in a name, for the highlight. */
  firstMatch(name: string): { start: number; end: number } | null;
}

const SLASHED = /^\/(.+)\/([A-Za-z]*)$/;

/** RE2's flags for the letters of a slashed pattern; null for a letter no expression knows. */
function flagsOf(letters: string): number | null {
  let flags = RE2JS.CASE_INSENSITIVE;
  for (const letter of letters) {
    if (letter === "s") flags |= RE2JS.DOTALL;
    else if (letter === "m") flags |= RE2JS.MULTILINE;
    else if (!"giyu".includes(letter)) return null;
  }
  return flags;
}

function compiled(pattern: string, flags: number): RE2JS | null {
  try {
    return RE2JS.compile(pattern, flags);
  } catch {
    return null;
  }
}

/** The expression a filter text stands for, or null when it is a substring test. */
function expressionOf(text: string): RE2JS | null {
  const slashed = SLASHED.exec(text);
  if (slashed) {
    const flags = flagsOf(slashed[2]);
    return flags === null ? null : compiled(slashed[1], flags);
  }
  if (text.startsWith("^") || text.endsWith("$")) return compiled(text.replace(/\*{2,}/g, ".*"), RE2JS.CASE_INSENSITIVE);
  return null;
}

/** The filter for a text typed by the user; null when it is blank (everything shows). */
export function parseFileFilter(input: string): FileFilter | null {
  const text = input.trim();
  if (text === "") return null;
  const expression = expressionOf(text);
  if (expression !== null) {
    return {
      kind: "regex",
      expression,
      test: (path) => expression.test(path),
      firstMatch: (name) => {
        const matcher = expression.matcher(name);
        return matcher.find() && matcher.end() > matcher.start() ? { start: matcher.start(), end: matcher.end() } : null;
      },
    };
  }
  const needle = text.toLowerCase();
  return {
    kind: "text",
    needle,
    test: (path) => path.toLowerCase().includes(needle),
    firstMatch: (name) => {
      const start = name.toLowerCase().indexOf(needle);
      return start < 0 ? null : { start, end: start + needle.length };
    },
  };
}
