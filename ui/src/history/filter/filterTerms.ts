// Splitting the filter input into terms and the checks made before a term reaches the backend.
// The checks refuse exactly what the backend's filter parser and history filter refuse.
import { RE2JS } from "re2js";

export const FILTER_SELECTORS = ["at", "author", "branch", "branches", "msg", "remote", "remotes", "sha", "tag", "tags"] as const;
const SELECTOR_SET: ReadonlySet<string> = new Set(FILTER_SELECTORS);
const JOINING_SELECTORS: ReadonlySet<string> = new Set(["author", "msg"]);

export interface TermPrefixes {
  negated: boolean;
  included: boolean;
  smart: boolean;
  /** The token without its "-", "+" and "~" prefixes. */
  body: string;
}

// "-" (or else "+") and then "~" count only when more text follows them.
export function readPrefixes(token: string): TermPrefixes {
  let body = token;
  let negated = false;
  let included = false;
  let smart = false;
  if (body.startsWith("-") && body.length > 1) {
    negated = true;
    body = body.slice(1);
  } else if (body.startsWith("+") && body.length > 1) {
    included = true;
    body = body.slice(1);
  }
  if (body.startsWith("~") && body.length > 1) {
    smart = true;
    body = body.slice(1);
  }
  return { negated, included, smart, body };
}

/** The selector text of a token (before its first ":"), or null without ":". */
export function selectorOf(token: string): string | null {
  const { body } = readPrefixes(token);
  const colon = body.indexOf(":");
  return colon < 0 ? null : body.slice(0, colon);
}

function recognisedSelector(token: string): string | null {
  const selector = selectorOf(token);
  return selector !== null && SELECTOR_SET.has(selector) ? selector : null;
}

// "author:" and "msg:" take the following words up to the next recognised selector.
export function splitFilterInput(input: string): string[] {
  const tokens = input.trim().split(/\s+/u).filter((token) => token !== "");
  const terms: string[] = [];
  let joining = false;
  for (const token of tokens) {
    const selector = recognisedSelector(token);
    if (joining && selector === null) {
      terms[terms.length - 1] += ` ${token}`;
      continue;
    }
    terms.push(token);
    joining = selector !== null && JOINING_SELECTORS.has(selector);
  }
  return terms;
}

const HEX_PREFIX = /^[0-9a-fA-F]{4,40}$/;

/** The text the backend would give for a pattern it cannot compile, or null when it compiles. */
export function regexCompileError(pattern: string): string | null {
  try {
    RE2JS.compile(pattern, RE2JS.CASE_INSENSITIVE);
    return null;
  } catch (error) {
    const text = error instanceof Error ? error.message : String(error);
    return text.replace(/^error parsing regexp: /, "").replace("`(?i)", "`");
  }
}

/** The first reason the term is refused, or null when it may be applied. */
export function validateFilterTerm(term: string): string | null {
  const prefixes = readPrefixes(term);
  const colon = prefixes.body.indexOf(":");
  if (prefixes.negated && prefixes.smart) return "Smart history filters cannot be negated.";
  if (colon < 0) return anchoredPatternError(term, prefixes.body);
  const selector = prefixes.body.slice(0, colon);
  const value = prefixes.body.slice(colon + 1);
  if (!SELECTOR_SET.has(selector)) {
    return `Unsupported filter selector \`${selector}\`; use at:, author:, branch:, msg:, remote:, sha:, or tag:.`;
  }
  if (prefixes.smart && (selector === "msg" || selector === "sha")) {
    return "Smart history filters can target authors, branches, remotes, or tags.";
  }
  if (value === "") return "Filters need a search term after `:`.";
  if (selector === "at") return null;
  if (selector === "sha") return HEX_PREFIX.test(value) ? null : "SHA filters need 4 to 40 hexadecimal characters.";
  if (value.length >= 2 && value.startsWith("/") && value.endsWith("/")) {
    const pattern = value.slice(1, -1);
    if (pattern === "") return "Regular expressions cannot be empty.";
    const reason = regexCompileError(pattern);
    if (reason !== null) return `Invalid regular expression in \`${term}\`: ${reason}`;
    return null;
  }
  return REFERENCE_SELECTORS.has(selector) ? anchoredPatternError(term, value) : null;
}

const REFERENCE_SELECTORS: ReadonlySet<string> = new Set(["branch", "branches", "remote", "remotes", "tag", "tags"]);

// The reference filter also reads a name pattern that begins with "^" or ends with "$" as a
// regular expression; one it cannot compile would be dropped there, so it is refused here.
function anchoredPatternError(term: string, value: string): string | null {
  if (value === "*" || value === ".*") return null;
  if (value.length >= 2 && value.startsWith("/") && value.endsWith("/")) {
    const pattern = value.slice(1, -1);
    if (pattern === "") return "Regular expressions cannot be empty.";
    const reason = regexCompileError(pattern);
    return reason === null ? null : `Invalid regular expression in \`${term}\`: ${reason}`;
  }
  if (!value.startsWith("^") && !value.endsWith("$")) return null;
  const reason = regexCompileError(value);
  return reason === null ? null : `Invalid regular expression in \`${term}\`: ${reason}`;
}

export type FilterInputCheck = { ok: true; terms: string[] } | { ok: false; message: string };

// How a view's filter input splits into terms and which terms it refuses.
export interface FilterLanguage {
  split(input: string): string[];
  validate(term: string): string | null;
}

export const HISTORY_FILTER_LANGUAGE: FilterLanguage = { split: splitFilterInput, validate: validateFilterTerm };

export function checkFilterInput(input: string, language: FilterLanguage = HISTORY_FILTER_LANGUAGE): FilterInputCheck {
  const terms = language.split(input);
  for (const term of terms) {
    const message = language.validate(term);
    if (message !== null) return { ok: false, message };
  }
  return { ok: true, terms };
}

export type EditCheck = { ok: true; term: string } | { ok: false; message: string };

// A chip edit must stay one valid term.
export function checkTermEdit(text: string, language: FilterLanguage = HISTORY_FILTER_LANGUAGE): EditCheck {
  const trimmed = text.trim();
  if (trimmed === "") return { ok: false, message: "Filters need a search term." };
  const terms = language.split(trimmed);
  if (terms.length > 1) return { ok: false, message: "Edit one filter at a time." };
  const message = language.validate(terms[0]);
  return message === null ? { ok: true, term: terms[0] } : { ok: false, message };
}

export type ChipTone = "focus" | "exclude" | "include";
export function chipTone(term: string): ChipTone {
  if (term.startsWith("~")) return "focus";
  if (term.startsWith("-")) return "exclude";
  return "include";
}

export const appliedFilterText = (terms: readonly string[]): string => terms.join(" ");
