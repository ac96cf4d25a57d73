import { describe, expect, it } from "vitest";
import type { WorktreeListEntry } from "../../ipc/generated/commandResults";
import type { RepositorySnapshot } from "../../repository/types";
import { commentLineIndex, diffNotices, localRepositoryFor, readinessRows, threadTarget, worktreeAtHead, COMMENT_LINE_MISSING, THREAD_FILE_MISSING } from "./detailsModel";
import { details, file, HEAD, page, thread } from "./pullRequestDetailFixtures.testSupport";
import type { PullRequestDetails } from "./pullRequestDetailRecords";

const value = (rows: ReturnType<typeof readinessRows>, label: string) => rows.find((row) => row.label === label)?.value;

describe("the pull request details", () => {
  it.each([
    ["a draft", { draft: true }, "Status", "Draft · Open"],
    ["merged", { state: "MERGED" }, "Status", "Merged"],
    ["branches", {}, "Branches", "topic → main"],
    ["no decision", {}, "Reviews", "No review decision"],
    ["changes requested", { reviewDecision: "CHANGES_REQUESTED" }, "Reviews", "Changes requested"],
    ["no reviewed commit", {}, "Since review", "No reviewed commit available"],
    ["a moved head", { updatedSinceReview: true }, "Since review", "Updated since review"],
    ["an unchanged head", { updatedSinceReview: false }, "Since review", "Head unchanged since review"],
    ["passing checks", { checks: "SUCCESS" }, "Checks", "Passing"],
    ["erroring checks", { checks: "ERROR" }, "Checks", "Failing"],
    ["running checks", { checks: "PENDING" }, "Checks", "In progress"],
    ["no checks", {}, "Checks", "Unknown"],
    ["conflicts", { mergeable: "CONFLICTING" }, "Conflicts", "Has conflicts"],
    ["no conflicts", { mergeable: "MERGEABLE" }, "Conflicts", "Clear"],
    ["unknown mergeability", {}, "Conflicts", "Not yet known"],
    ["a moved head blanks behind", { behindBy: null }, "Behind target", "Unknown"],
    ["behind", { behindBy: 3 }, "Behind target", "3 commits"],
    ["complete threads", { threads: [thread(), thread({ id: "T2" })] }, "Unresolved", "2 comments in 2 threads"],
    ["incomplete threads and comments", { threads: [thread({ complete: false })], threadsComplete: false }, "Unresolved", "1+ comments in 1+ threads"],
  ] as [string, Partial<PullRequestDetails>, string, string][])("%s", (_, change, label, expected) => {
    expect(value(readinessRows(details(change)), label)).toBe(expected);
  });

  it("warns on requested changes only", () => {
    expect(readinessRows(details({ reviewDecision: "CHANGES_REQUESTED" })).find((row) => row.label === "Reviews")?.warning).toBe(true);
    expect(readinessRows(details({ reviewDecision: "APPROVED" })).find((row) => row.label === "Reviews")?.warning).toBe(false);
  });

  const snapshot = (path: string, urls: string[], isBare = false) => ({ path, isBare, remotes: urls.map((url, index) => ({ name: `r${index}`, fetchUrl: url })) }) as unknown as RepositorySnapshot;
  it("reviews in the first open, non-bare clone of the repository", () => {
    const open = [snapshot("/bare", ["git@github.com:Octo/Hello.git"], true), snapshot("/other", ["https://github.com/o/other"]), snapshot("/a", ["https://github.com/octo/hello.git"]), snapshot("/b", ["git@github.com:Octo/Hello.git"])];
    expect(localRepositoryFor(open, "Octo/Hello")?.path).toBe("/a");
    expect(localRepositoryFor(open, "Octo/Missing")).toBeNull();
  });

  const worktree = (over: Partial<WorktreeListEntry>): WorktreeListEntry => ({ path: "/w", name: "w", head: HEAD, branch: null, sourceBranch: null, bare: false, detached: true, prunable: false, stale: false, ...over });
  it("opens an existing worktree only when it is usable and at the head, in any case", () => {
    expect(worktreeAtHead([worktree({ stale: true }), worktree({ prunable: true }), worktree({ bare: true }), worktree({ path: "/ok", head: HEAD.toUpperCase() })], HEAD)?.path).toBe("/ok");
    expect(worktreeAtHead([worktree({ head: "c".repeat(40) })], HEAD)).toBeNull();
  });

  const renamed = file({ path: "src/b.ts", oldPath: "src/old.ts", status: "renamed" });
  it.each([
    ["a current thread on the new side", thread({ line: 2 }), { file: 0, line: { side: "RIGHT", line: 2 } }],
    ["a thread on a renamed file's old path", thread({ path: "src/old.ts", side: "LEFT", line: 1 }), { file: 1, line: { side: "LEFT", line: 1 } }],
    ["an outdated thread opens the file without a line", thread({ outdated: true }), { file: 0, line: null }],
    ["a thread without a line", thread({ line: null }), { file: 0, line: null }],
    ["a file outside the page", thread({ path: "docs/x.md" }), { missing: THREAD_FILE_MISSING }],
  ] as const)("%s", (_, given, target) => {
    expect(threadTarget(given, page([file(), renamed]))).toEqual(target);
  });

  it("finds a comment's line on its side of the patch", () => {
    const lines = file().lines;
    expect(commentLineIndex(lines, { side: "RIGHT", line: 2 })).toBe(3);
    expect(commentLineIndex(lines, { side: "LEFT", line: 2 })).toBe(2);
    expect(commentLineIndex(lines, { side: "RIGHT", line: 40 })).toBe(-1);
  });

  it.each([
    ["a whole patch", file(), page([file()]), false, []],
    [
      "a renamed file of an incomplete list whose comment line is missing",
      renamed,
      page([renamed], { complete: false, totalCount: 9 }),
      true,
      ["Renamed from src/old.ts", COMMENT_LINE_MISSING, "The file list is incomplete; more files are available on GitHub."],
    ],
    [
      "a shortened patch",
      file({ patchComplete: false }),
      page([file()]),
      false,
      ["GitHub's text patch is incomplete or exceeds the preview limit. Open GitHub for the full diff."],
    ],
    [
      "a file without a patch",
      file({ patchAvailable: false, patchComplete: false, lines: [], unavailableReason: "This patch exceeds the in-app preview limit. Open GitHub to review it." }),
      page([file()]),
      false,
      ["This patch exceeds the in-app preview limit. Open GitHub to review it."],
    ],
    ["a mode change only", file({ lines: [], additions: 0, deletions: 0 }), page([file()]), false, ["No text changes in this file."]],
  ] as const)("notices for %s", (_, given, loaded, lineMissing, notices) => {
    expect(diffNotices(given, loaded, lineMissing)).toEqual(notices);
  });
});
