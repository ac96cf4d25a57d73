import { describe, expect, it } from "vitest";
import {
  branchOptions,
  canSubmit,
  creationBranches,
  creationOutcome,
  existingPullRequest,
  isLocked,
  limitedTitle,
  OTHER_BRANCH,
  sourceMissingOnGitHub,
  TITLE_LIMIT,
  titleLength,
  type CreationOutcome,
  type SubmitState,
} from "./pullRequestForm";
import type { HostingPullRequestSummary } from "../hostingRecords";
import type { CreatedPullRequest, PullRequestCreationOptions } from "./pullRequestDetailRecords";

const pull = (number: number, branch: string, targetBranchName: string): HostingPullRequestSummary => ({
  provider: "github",
  number,
  title: `PR ${number}`,
  state: "open",
  draft: false,
  author: "octo",
  branch,
  targetBranchName,
  headSha: "a".repeat(40),
  createdAt: "2026-05-01T12:00:00Z",
  url: `https://github.com/o/r/pull/${number}`,
});

const options = (overrides: Partial<PullRequestCreationOptions> = {}): PullRequestCreationOptions => ({
  defaultBranch: "main",
  branches: ["dev", "main"],
  branchesComplete: true,
  openPullRequests: [pull(4, "dev", "main")],
  pullRequestsComplete: true,
  ...overrides,
});

describe("the create pull request form", () => {
  it("lists the default branch first when missing and offers free entry while incomplete", () => {
    expect(creationBranches(options({ branches: ["dev"] }))).toEqual(["main", "dev"]);
    expect(creationBranches(options(), ["topic"])).toEqual(["dev", "main", "topic"]);
    expect(branchOptions(["dev", "main"], "topic", false).map((entry) => entry.label)).toEqual(["Choose a branch", "topic (not on GitHub)", "dev", "main", "Another branch…"]);
    expect(branchOptions(["dev"], "dev", true).map((entry) => entry.value)).toEqual(["", "dev"]);
    expect(branchOptions([], "", false).at(-1)?.value).toBe(OTHER_BRANCH);
  });

  it("finds the open pull request joining the branches and a source missing on GitHub", () => {
    expect(existingPullRequest(options(), "dev", "main")?.number).toBe(4);
    expect(existingPullRequest(options(), "main", "dev")).toBeNull();
    expect(sourceMissingOnGitHub(options(), "topic")).toBe(true);
    expect(sourceMissingOnGitHub(options(), "topic", ["topic"])).toBe(false);
    expect(sourceMissingOnGitHub(options({ branchesComplete: false }), "topic")).toBe(false);
    expect(sourceMissingOnGitHub(options(), "dev")).toBe(false);
  });

  const ready: SubmitState = { title: "Fix", head: "topic", base: "main", existing: false, pending: false, generating: false, uncertain: false, sourceReady: true };
  const blocks: [string, Partial<SubmitState>, boolean][] = [
    ["ready", {}, true],
    ["blank title", { title: "   " }, false],
    ["256 three-byte characters", { title: "あ".repeat(256) }, true],
    ["257 characters", { title: "x".repeat(257) }, false],
    ["same branches", { base: "topic" }, false],
    ["no target", { base: "" }, false],
    ["an existing pull request", { existing: true }, false],
    ["pending", { pending: true }, false],
    ["generating a message", { generating: true }, false],
    ["an uncertain outcome", { uncertain: true }, false],
    ["a source neither on GitHub nor pushable", { sourceReady: false }, false],
  ];
  it.each(blocks)("submit with %s: %s", (_, change, enabled) => {
    expect(canSubmit({ ...ready, ...change })).toBe(enabled);
  });

  // Lengths in scalar values, as the backend and GitHub count them, not in UTF-16 units.
  const flag = "\u{1F1F8}\u{1F1EA}"; // two regional indicators, four UTF-16 units
  const lengths: [string, string, number, string][] = [
    ["ASCII at the limit", "x".repeat(256), 256, "x".repeat(256)],
    ["ASCII past the limit", "x".repeat(257), 257, "x".repeat(256)],
    ["emoji at the limit", "🚀".repeat(256), 256, "🚀".repeat(256)],
    ["emoji past the limit", "🚀".repeat(300), 300, "🚀".repeat(256)],
    ["combining marks count apart", "e\u0301".repeat(128), 256, "e\u0301".repeat(128)],
    ["a combining mark past the limit", "e\u0301".repeat(129), 258, "e\u0301".repeat(128)],
    ["a surrogate pair as the last value", "x".repeat(255) + "🚀z", 257, "x".repeat(255) + "🚀"],
    ["a surrogate pair just past the limit", "x".repeat(256) + "🚀", 257, "x".repeat(256)],
    ["flags are two values", flag.repeat(129), 258, flag.repeat(128)],
  ];
  it.each(lengths)("title length with %s", (_, title, length, limited) => {
    expect(titleLength(title)).toBe(length);
    expect(limitedTitle(title)).toBe(limited);
    expect(titleLength(limitedTitle(title))).toBeLessThanOrEqual(TITLE_LIMIT);
    expect(canSubmit({ ...ready, title })).toBe(length <= TITLE_LIMIT);
  });

  const created = (overrides: Partial<CreatedPullRequest>): CreatedPullRequest => ({ number: 9, url: "https://github.com/o/r/pull/9", created: true, verified: true, ...overrides });
  const timeout = "Pull request creation timed out and may have been accepted. Check GitHub before retrying.";
  const status200 = "GitHub returned an unexpected creation status. Check GitHub before retrying.";
  const outcomes: [string, Parameters<typeof creationOutcome>[1], CreationOutcome, boolean][] = [
    ["a time-out", { failure: timeout, creationStarted: true }, { phase: "uncertain", message: timeout, checkUrl: "https://github.com/o/r/pulls" }, true],
    ["a 200 answer", { failure: status200, creationStarted: true }, { phase: "uncertain", message: status200, checkUrl: "https://github.com/o/r/pulls" }, true],
    [
      "an unverified 201",
      { created: created({ number: null, url: "https://github.com/o/r/pulls", verified: false }) },
      { phase: "done", verified: false, result: { text: "GitHub accepted the request. Check GitHub before creating another pull request.", openLabel: "Open pull requests on GitHub", url: "https://github.com/o/r/pulls" } },
      true,
    ],
    ["a created one", { created: created({}) }, { phase: "done", verified: true, result: { text: "Created pull request #9.", openLabel: "Open #9 on GitHub", url: "https://github.com/o/r/pull/9" } }, true],
    [
      "one that existed",
      { created: created({ created: false }) },
      { phase: "done", verified: true, result: { text: "Pull request #9 already exists for these branches.", openLabel: "Open #9 on GitHub", url: "https://github.com/o/r/pull/9" } },
      true,
    ],
    ["a refusal before anything was sent", { failure: "Enter a pull request title of up to 256 characters.", creationStarted: true }, { phase: "failed", message: "Enter a pull request title of up to 256 characters." }, false],
    ["a push failing with the retry words", { failure: `push: ${timeout}`, creationStarted: false }, { phase: "failed", message: `push: ${timeout}` }, false],
  ];
  it.each(outcomes)("after %s", (_, answer, outcome, locked) => {
    const settled = creationOutcome("o/r", answer);
    expect(settled).toEqual(outcome);
    expect(isLocked(settled)).toBe(locked);
  });
});
