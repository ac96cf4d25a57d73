import { describe, expect, it } from "vitest";
import {
  FIXED_IN_VIEW,
  pullRequestQuery,
  pullRequestSuggestions,
  reviewState,
  rowMatches,
  validatePullRequestTerm,
  type MatchContext,
} from "./pullRequestFilter";
import { pull } from "./pullRequestFixtures.testSupport";
import type { PullRequestListItem } from "./pullRequestRecords";

describe("checking a pull-request filter term", () => {
  const cases: [string, boolean, string | null][] = [
    ["fix", false, null],
    ["-state:draft", false, null],
    ["+org:Octo", false, null],
    ["ORG:octo", false, null],
    ["~branch:main", false, "Smart history (~) filters are available only in repository filters."],
    ["-~author:mona", false, "Smart history (~) filters are available only in repository filters."],
    ["org:", false, "Organization filters need a value."],
    ["repo:", false, "Repository filters need a value."],
    ["author:", false, "Author filters need a value."],
    ["author:" + "a".repeat(39), false, null],
    ["author:" + "a".repeat(40), false, "Author filters need a GitHub login with letters, numbers, or hyphens."],
    ["author:mona_lisa", false, "Author filters need a GitHub login with letters, numbers, or hyphens."],
    ["org:" + "a".repeat(100), false, null],
    ["org:" + "a".repeat(101), false, "Organization names can contain letters, numbers, and hyphens."],
    ["org:my.org", false, "Organization names can contain letters, numbers, and hyphens."],
    ["repo:octo/hello.js_2", false, null],
    ["repo:hello", false, null],
    ["repo:" + "a".repeat(201), false, "Repository filters need a name or owner/name."],
    ["repo:a/b/c", false, "Repository filters need a name or owner/name."],
    ["state:merged", false, null],
    ["state:wip", false, "State filters must be open, closed, merged, or draft."],
    ["review:changes-requested|comments", false, null],
    ["review:changesrequested", false, null],
    ["review:Approved|NONE", false, null],
    ["review:approved|maybe", false, "Review filters must be approved, changes-requested, comments, required, or none."],
    ["checks:passing", false, null],
    ["checks:pending", false, "Checks filters must be passing or failing."],
    ["conflicts:false", false, null],
    ["conflicts:yes", false, "Conflicts filters must be true or false."],
    ["org:octo", true, FIXED_IN_VIEW],
    ["-repo:hello", true, FIXED_IN_VIEW],
    ["state:open", true, null],
    ["branch:main", false, null],
  ];
  it.each(cases)("%s (fixed view %s)", (term, fixed, message) => {
    expect(validatePullRequestTerm(term, fixed)).toBe(message);
  });
});

describe("what a filter sends to the backend", () => {
  const cases: [string, string[], "Open" | "Closed", string | null, Partial<ReturnType<typeof pullRequestQuery>>][] = [
    ["a ticket key sends its lower-cased project", ["ABC-123", "fix"], "Open", null, { search: "abc", closed: false }],
    ["plain text as typed, the first one only", ["Parser", "lexer"], "Open", null, { search: "Parser" }],
    ["an excluded text is not searched", ["-wip", "parser"], "Open", null, { search: "parser" }],
    ["owner/name gives the organization", ["repo:Octo/Hello", "org:other"], "Open", null, { organization: "octo", repositoryName: "hello", repositoryTerm: "octo/hello" }],
    ["a bare name keeps the org term", ["org:Octo", "repo:hello"], "Open", null, { organization: "octo", repositoryName: "hello" }],
    ["the fixed repository wins", ["state:merged"], "Open", "Octo/Hello", { organization: "Octo", repositoryName: "Hello", state: "merged", closed: true }],
    ["the lifecycle without a state term", [], "Closed", null, { closed: true, state: null }],
    ["a state term overrides the lifecycle", ["state:open"], "Closed", null, { closed: false }],
    ["a draft term is an open list", ["state:draft"], "Open", null, { closed: false }],
    ["author terms with their sign", ["author:me", "-author:Bot"], "Open", null, { authors: ["author:me", "-author:bot"] }],
  ];
  it.each(cases)("%s", (_, terms, lifecycle, fixed, expected) => {
    expect(pullRequestQuery(terms, lifecycle, fixed)).toMatchObject(expected);
  });
});

describe("matching rows", () => {
  const unknown: MatchContext = { viewer: "mona", unresolved: () => undefined };
  const counted = (count: number): MatchContext => ({ viewer: "mona", unresolved: () => count });
  const cases: [string, Partial<PullRequestListItem>, string[], MatchContext, boolean][] = [
    ["text in the title, any case", { title: "Fix the Parser" }, ["parser"], unknown, true],
    ["text in the body", { bodyText: "closes the lexer bug" }, ["LEXER"], unknown, true],
    ["an excluded text", { title: "WIP parser" }, ["-wip"], unknown, false],
    ["org is the owner", { repository: "Octo/hello" }, ["org:octo"], unknown, true],
    ["repo by name", { repository: "octo/Hello" }, ["repo:hello"], unknown, true],
    ["repo by owner/name", { repository: "octo/hello" }, ["repo:other/hello"], unknown, false],
    ["author me is the viewer", { author: "Mona" }, ["author:me"], unknown, true],
    ["author me without a viewer is created-by-viewer", { author: "x", createdByViewer: true }, ["author:me"], { viewer: null, unresolved: () => undefined }, true],
    ["state draft", { draft: true }, ["state:draft"], unknown, true],
    ["state closed covers merged", { state: "MERGED" }, ["state:closed"], unknown, true],
    ["state open is not merged", { state: "MERGED" }, ["state:open"], unknown, false],
    ["-state:draft hides drafts", { draft: true }, ["-state:draft"], unknown, false],
    ["review by decision", { reviewDecision: "APPROVED" }, ["review:approved"], unknown, true],
    ["review by counts", { changesRequestedCount: 2, approvalCount: 1 }, ["review:changes-requested"], unknown, true],
    ["review none", {}, ["review:none"], unknown, true],
    ["review comments with comments", {}, ["review:comments"], counted(2), true],
    ["review comments with none", {}, ["review:comments"], counted(0), false],
    ["review comments hides unknown counts", {}, ["review:comments"], unknown, false],
    ["excluded comments hides unknown counts too", {}, ["-review:comments"], unknown, false],
    ["one of several review values", { reviewDecision: "REVIEW_REQUIRED" }, ["review:approved|required"], unknown, true],
    ["checks passing", { checks: "SUCCESS" }, ["checks:passing"], unknown, true],
    ["checks failing covers errors", { checks: "ERROR" }, ["checks:failing"], unknown, true],
    ["conflicts true", { mergeable: "CONFLICTING" }, ["conflicts:true"], unknown, true],
    ["conflicts false is not unknown", { mergeable: "UNKNOWN" }, ["conflicts:false"], unknown, false],
    ["every term must match", { title: "parser", draft: true }, ["parser", "-state:draft"], unknown, false],
  ];
  it.each(cases)("%s", (_, overrides, terms, context, expected) => {
    expect(rowMatches(pull(overrides), terms, context)).toBe(expected);
  });

  it("reads the review state from the decision before the counts", () => {
    expect(reviewState({ reviewDecision: "REVIEW_REQUIRED", approvalCount: 3, changesRequestedCount: 0 })).toBe("required");
    expect(reviewState({ reviewDecision: null, approvalCount: null, changesRequestedCount: null })).toBe("none");
  });
});

describe("suggestions", () => {
  const organizations = ["octo", "Octopus", "acme", ...Array.from({ length: 10 }, (_, i) => `org${i}`)];
  const cases: [string, string[]][] = [
    ["", []],
    ["fix ", []],
    ["fi", ["org:", "repo:", "author:", "state:", "review:", "checks:", "conflicts:"]],
    ["fix -", ["-org:", "-repo:", "-author:", "-state:", "-review:", "-checks:", "-conflicts:"]],
    ["org:oc", ["org:octo", "org:Octopus"]],
    ["-org:", ["-org:octo", "-org:Octopus", "-org:acme", "-org:org0", "-org:org1", "-org:org2", "-org:org3", "-org:org4"]],
    ["author:m", ["author:me"]],
    ["author:x", []],
    ["repo:he", []],
    ["+state:", ["+state:open", "+state:closed", "+state:merged", "+state:draft"]],
    ["review:", ["review:approved", "review:changes-requested", "review:required", "review:none", "review:comments"]],
    ["checks:", ["checks:passing", "checks:failing"]],
    ["conflicts:", ["conflicts:true", "conflicts:false"]],
  ];
  it.each(cases)("for %j", (input, expected) => {
    expect(pullRequestSuggestions(input, organizations)).toEqual(expected);
  });
});
