// Small pull-request records for the tests: details, a file and a files page with only what a case changes.
import type { PatchLine } from "../../ipc/generated/commandResults";
import type { PullRequestDetails, PullRequestFile, PullRequestFilesPage, ReviewThread } from "./pullRequestDetailRecords";

export const HEAD = "b".repeat(40);

export function details(overrides: Partial<PullRequestDetails> = {}): PullRequestDetails {
  return {
    title: "Fix parser",
    body: "",
    headSha: HEAD,
    headBranch: "topic",
    baseBranch: "main",
    state: "OPEN",
    draft: false,
    checks: null,
    mergeable: "UNKNOWN",
    reviewDecision: null,
    updatedSinceReview: null,
    lastReviewAt: null,
    behindBy: null,
    reviewers: [],
    reviewersComplete: true,
    threads: [],
    threadsComplete: true,
    ...overrides,
  };
}

export function thread(overrides: Partial<ReviewThread> = {}): ReviewThread {
  return { id: "T1", path: "src/a.ts", line: 2, outdated: false, side: "RIGHT", comments: [{ author: "octo", body: "Why?", url: "https://github.com/o/r/pull/7#c1" }], complete: true, ...overrides };
}

export const line = (kind: PatchLine["kind"], content: string, oldLine: number | null, newLine: number | null): PatchLine => ({ kind, content, oldLine, newLine, lineEnding: "lf" });

export function file(overrides: Partial<PullRequestFile> = {}): PullRequestFile {
  return {
    path: "src/a.ts",
    oldPath: null,
    status: "modified",
    additions: 1,
    deletions: 1,
    lines: [line("hunk", "@@ -1,2 +1,2 @@", null, null), line("context", " keep", 1, 1), line("deletion", "-old", 2, null), line("addition", "+new", null, 2)],
    patchAvailable: true,
    patchComplete: true,
    unavailableReason: null,
    ...overrides,
  };
}

export function page(files: PullRequestFile[], overrides: Partial<PullRequestFilesPage> = {}): PullRequestFilesPage {
  return { headSha: HEAD, baseSha: "a".repeat(40), files, totalCount: files.length, complete: true, ...overrides };
}
