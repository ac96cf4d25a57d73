// Completions for the last token of the filter input, built from the repository's references.
export type SuggestionReferenceKind = "branch" | "remote" | "tag";

export interface SuggestionReference {
  kind: SuggestionReferenceKind;
  /** Short name: "main", "origin/main", "v1.0". */
  displayName: string;
  /** For a local branch: its upstream's short name ("origin/main"), if any. */
  upstream?: string | null;
}

export const MAX_SUGGESTIONS = 6;

const KIND_SELECTORS: Readonly<Record<string, readonly SuggestionReferenceKind[]>> = {
  branch: ["branch", "remote"],
  branches: ["branch", "remote"],
  remote: ["remote"],
  remotes: ["remote"],
  tag: ["tag"],
  tags: ["tag"],
};

function lastToken(input: string): string {
  const tokens = input.split(/\s+/u);
  return tokens[tokens.length - 1] ?? "";
}

// Remote names come from remote branches and from upstreams that name no local branch.
export function remoteNames(references: readonly SuggestionReference[]): string[] {
  const locals = new Set(references.filter((ref) => ref.kind === "branch").map((ref) => ref.displayName));
  const names: string[] = [];
  const add = (shortName: string) => {
    const slash = shortName.indexOf("/");
    if (slash <= 0) return;
    const name = shortName.slice(0, slash);
    if (!names.includes(name)) names.push(name);
  };
  for (const ref of references) {
    if (ref.kind === "remote") add(ref.displayName);
    else if (ref.kind === "branch" && ref.upstream && !locals.has(ref.upstream)) add(ref.upstream);
  }
  return names;
}

/** Suggestions for the last token of `input`; each replaces that token. */
export function filterSuggestions(input: string, references: readonly SuggestionReference[]): string[] {
  let token = lastToken(input).toLowerCase();
  if (token === "") return [];
  let prefix = "";
  if (token.startsWith("-") && token.length > 1) {
    prefix = "-";
    token = token.slice(1);
  } else if (token.startsWith("+") && token.length > 1) {
    prefix = "+";
    token = token.slice(1);
  }
  if (token.startsWith("~") && token.length > 1) {
    prefix += "~";
    token = token.slice(1);
  }
  const colon = token.indexOf(":");
  const selector = colon < 0 ? null : token.slice(0, colon);
  const rest = colon < 0 ? token : token.slice(colon + 1);
  let found: string[];
  if (selector === "at") {
    found = ["local", "remote", "remotes", ...remoteNames(references)]
      .filter((name) => name.toLowerCase().startsWith(rest))
      .map((name) => `${prefix}at:${name}`);
  } else if (selector !== null && selector in KIND_SELECTORS) {
    const kinds = KIND_SELECTORS[selector];
    found = references
      .filter((ref) => kinds.includes(ref.kind) && ref.displayName.toLowerCase().includes(rest))
      .map((ref) => `${prefix}${selector}:${ref.displayName}`);
  } else {
    found = references
      .filter((ref) => ref.displayName.toLowerCase().includes(token))
      .map((ref) => `${prefix}${ref.kind}:${ref.displayName}`);
  }
  return [...new Set(found)].slice(0, MAX_SUGGESTIONS);
}

/** The input with its last token replaced by a suggestion. */
export function acceptSuggestion(input: string, suggestion: string): string {
  const match = /\S*$/u.exec(input);
  const start = match ? match.index : input.length;
  return input.slice(0, start) + suggestion;
}
