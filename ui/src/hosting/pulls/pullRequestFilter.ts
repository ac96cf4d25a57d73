// The filter language of the pull-request tables: splitting, the checks made before a term is
// applied, what reaches the backend, matching rows and the suggestions.
import type { PullRequestListItem } from "./pullRequestRecords";

export const FIELD_KEYS = ["org", "repo", "author", "state", "review", "checks", "conflicts"] as const;
export type FieldKey = (typeof FIELD_KEYS)[number];
const FIELD_SET: ReadonlySet<string> = new Set(FIELD_KEYS);

export type PullRequestTerm =
  | { kind: "field"; excluded: boolean; key: FieldKey; value: string }
  | { kind: "text"; excluded: boolean; text: string };

export const FIXED_IN_VIEW = "Organization and repository are fixed in this view.";
const REVIEW_VALUES: ReadonlySet<string> = new Set(["approved", "changes_requested", "required", "none", "comments"]);
const LOGIN = /^[a-z0-9-]+$/;
const REPOSITORY = /^([a-z0-9_.-]+\/)?[a-z0-9_.-]+$/;

export function splitPullRequestInput(input: string): string[] {
  return input.trim().split(/\s+/u).filter((token) => token !== "");
}

export function parsePullRequestTerm(term: string): PullRequestTerm {
  let body = term;
  let excluded = false;
  if (body.startsWith("-") && body.length > 1) {
    excluded = true;
    body = body.slice(1);
  } else if (body.startsWith("+") && body.length > 1) {
    body = body.slice(1);
  }
  const colon = body.indexOf(":");
  const key = colon < 0 ? "" : body.slice(0, colon).toLowerCase();
  if (FIELD_SET.has(key)) return { kind: "field", excluded, key: key as FieldKey, value: body.slice(colon + 1).toLowerCase() };
  return { kind: "text", excluded, text: body };
}

export function reviewValues(value: string): string[] {
  return value.split("|").map((part) => {
    const normal = part.replaceAll("-", "_");
    return normal === "changesrequested" ? "changes_requested" : normal;
  });
}

/** The first reason the term is refused, or null; `fixed` is the repository view. */
export function validatePullRequestTerm(term: string, fixed = false): string | null {
  if (term.replace(/^[-+]/, "").startsWith("~")) return "Smart history (~) filters are available only in repository filters.";
  const parsed = parsePullRequestTerm(term);
  if (parsed.kind === "text") return null;
  const { key, value } = parsed;
  if (fixed && (key === "org" || key === "repo")) return FIXED_IN_VIEW;
  switch (key) {
    case "org":
      if (value === "") return "Organization filters need a value.";
      return value.length > 100 || !LOGIN.test(value) ? "Organization names can contain letters, numbers, and hyphens." : null;
    case "repo":
      if (value === "") return "Repository filters need a value.";
      return value.length > 200 || !REPOSITORY.test(value) ? "Repository filters need a name or owner/name." : null;
    case "author":
      if (value === "") return "Author filters need a value.";
      return value.length > 39 || !LOGIN.test(value) ? "Author filters need a GitHub login with letters, numbers, or hyphens." : null;
    case "state":
      return ["open", "closed", "merged", "draft"].includes(value) ? null : "State filters must be open, closed, merged, or draft.";
    case "review":
      return reviewValues(value).every((entry) => REVIEW_VALUES.has(entry)) ? null : "Review filters must be approved, changes-requested, comments, required, or none.";
    case "checks":
      return value === "passing" || value === "failing" ? null : "Checks filters must be passing or failing.";
    case "conflicts":
      return value === "true" || value === "false" ? null : "Conflicts filters must be true or false.";
  }
}

export type Lifecycle = "Open" | "Closed";

export interface PullRequestQuery {
  /** owner/name or name of the included repository term (the fixed repository in its view). */
  repositoryTerm: string | null;
  organization: string | null;
  repositoryName: string | null;
  state: string | null;
  closed: boolean;
  search: string | null;
  authors: string[];
}

const TICKET_KEY = /^([A-Za-z0-9]+)-\d+/;

// A ticket key ("ABC-123") searches for its project part only, the way GitHub tokenises it.
export function searchText(text: string): string {
  const ticket = TICKET_KEY.exec(text);
  return ticket ? ticket[1].toLowerCase() : text;
}

export function pullRequestQuery(terms: readonly string[], lifecycle: Lifecycle, fixedRepository: string | null = null): PullRequestQuery {
  const parsed = terms.map(parsePullRequestTerm);
  const included = (key: FieldKey) => parsed.find((term) => term.kind === "field" && !term.excluded && term.key === key) as { value: string } | undefined;
  const repositoryTerm = fixedRepository ?? included("repo")?.value ?? null;
  const slash = repositoryTerm?.indexOf("/") ?? -1;
  const organization = repositoryTerm && slash > 0 ? repositoryTerm.slice(0, slash) : (included("org")?.value ?? null);
  const repositoryName = repositoryTerm === null ? null : repositoryTerm.slice(slash + 1);
  const state = included("state")?.value ?? null;
  const text = parsed.find((term) => term.kind === "text" && !term.excluded) as { text: string } | undefined;
  const authors = parsed.flatMap((term) => (term.kind === "field" && term.key === "author" ? [`${term.excluded ? "-" : ""}author:${term.value}`] : []));
  return {
    repositoryTerm,
    organization,
    repositoryName,
    state,
    closed: state === "closed" || state === "merged" || (state === null && lifecycle === "Closed"),
    search: text ? searchText(text.text) : null,
    authors,
  };
}

export type ReviewState = "changes_requested" | "approved" | "required" | "none";

export function reviewState(item: Pick<PullRequestListItem, "reviewDecision" | "changesRequestedCount" | "approvalCount">): ReviewState {
  if (item.reviewDecision === "CHANGES_REQUESTED") return "changes_requested";
  if (item.reviewDecision === "APPROVED") return "approved";
  if (item.reviewDecision === "REVIEW_REQUIRED") return "required";
  if ((item.changesRequestedCount ?? 0) > 0) return "changes_requested";
  if ((item.approvalCount ?? 0) > 0) return "approved";
  return "none";
}

export const REVIEW_STATE_LABELS: Readonly<Record<ReviewState, string>> = {
  changes_requested: "Changes requested",
  approved: "Approved",
  required: "Review required",
  none: "No review",
};

export interface MatchContext {
  viewer: string | null;
  /** Unresolved comments of the row; undefined while unknown or unavailable. */
  unresolved(item: PullRequestListItem): number | undefined;
}

const ownerOf = (repository: string) => repository.slice(0, repository.indexOf("/")).toLowerCase();
const nameOf = (repository: string) => repository.slice(repository.indexOf("/") + 1).toLowerCase();

// Null when the term cannot be decided for the row (a comments count still unknown): such a row
// is hidden whichever the term's sign.
function fieldMatches(item: PullRequestListItem, key: FieldKey, value: string, context: MatchContext): boolean | null {
  switch (key) {
    case "org":
      return ownerOf(item.repository) === value;
    case "repo":
      return value.includes("/") ? item.repository.toLowerCase() === value : nameOf(item.repository) === value;
    case "author":
      if (value === "me") return context.viewer ? item.author.toLowerCase() === context.viewer.toLowerCase() : item.createdByViewer;
      return item.author.toLowerCase() === value;
    case "state":
      if (value === "draft") return item.draft;
      if (value === "closed") return item.state === "CLOSED" || item.state === "MERGED";
      if (value === "open") return item.state === "OPEN";
      return item.state === "MERGED";
    case "review": {
      const values = reviewValues(value);
      const state = reviewState(item);
      if (values.some((entry) => entry !== "comments" && entry === state)) return true;
      if (!values.includes("comments")) return false;
      const count = context.unresolved(item);
      return count === undefined ? null : count > 0;
    }
    case "checks":
      return value === "passing" ? item.checks === "SUCCESS" : item.checks === "FAILURE" || item.checks === "ERROR";
    case "conflicts":
      return item.mergeable === (value === "true" ? "CONFLICTING" : "MERGEABLE");
  }
}

export function rowMatches(item: PullRequestListItem, terms: readonly string[], context: MatchContext): boolean {
  return terms.every((term) => {
    const parsed = parsePullRequestTerm(term);
    let match: boolean | null;
    if (parsed.kind === "text") {
      const needle = parsed.text.toLowerCase();
      match = item.title.toLowerCase().includes(needle) || item.bodyText.toLowerCase().includes(needle);
    } else {
      match = fieldMatches(item, parsed.key, parsed.value, context);
    }
    if (match === null) return false;
    return parsed.excluded ? !match : match;
  });
}

export const hasCommentsTerm = (terms: readonly string[]) =>
  terms.some((term) => {
    const parsed = parsePullRequestTerm(term);
    return parsed.kind === "field" && parsed.key === "review" && reviewValues(parsed.value).includes("comments");
  });

const SUGGESTED_VALUES: Readonly<Record<string, readonly string[]>> = {
  state: ["open", "closed", "merged", "draft"],
  review: ["approved", "changes-requested", "required", "none", "comments"],
  checks: ["passing", "failing"],
  conflicts: ["true", "false"],
};

/** Completions of the term being typed (the input's last token), its sign kept. */
export function pullRequestSuggestions(input: string, organizations: readonly string[]): string[] {
  const tokens = input.split(/\s+/u);
  const token = tokens[tokens.length - 1] ?? "";
  if (token === "") return [];
  const sign = /^[-+]/.test(token) ? token[0] : "";
  const body = token.slice(sign.length);
  const colon = body.indexOf(":");
  const key = colon < 0 ? null : body.slice(0, colon).toLowerCase();
  const typed = colon < 0 ? "" : body.slice(colon + 1).toLowerCase();
  const written = (value: string) => `${sign}${key}:${value}`;
  if (key === "org") return organizations.filter((org) => org.toLowerCase().startsWith(typed)).slice(0, 8).map(written);
  if (key === "author") return "me".startsWith(typed) ? [written("me")] : [];
  if (key === "repo") return [];
  if (key !== null && key in SUGGESTED_VALUES) return SUGGESTED_VALUES[key].map(written);
  return FIELD_KEYS.map((field) => `${sign}${field}:`);
}
