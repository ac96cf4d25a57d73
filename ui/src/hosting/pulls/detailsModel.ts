// What the details panel and the pull-request diff say about one pull request: the readiness
// rows, the local repository and worktree it can be reviewed in, and where a thread's diff opens.
import { hostingRepositoryFromUrl } from "../../ipc/hostingUrls";
import type { PatchLine, WorktreeListEntry } from "../../ipc/generated/commandResults";
import type { RepositorySnapshot } from "../../repository/types";
import type { PullRequestDetails, PullRequestFile, PullRequestFilesPage, ReviewThread } from "./pullRequestDetailRecords";
import { verdictLabel } from "./reviewTexts";
import { counted, countWord } from "../../common/counts";
import { dateTimeText } from "../../common/shownDates";

const WEB_HOST = "https://github.com";

const STATES: Record<string, string> = { OPEN: "Open", MERGED: "Merged", CLOSED: "Closed" };

export interface ReadinessRow {
  label: string;
  value: string;
  warning?: boolean;
}

const plus = (count: number, complete: boolean) => `${count}${complete ? "" : "+"}`;

export function readinessRows(details: PullRequestDetails): ReadinessRow[] {
  const state = STATES[details.state.toUpperCase()] ?? details.state;
  const checks = details.checks?.toUpperCase();
  const commentsComplete = details.threads.every((thread) => thread.complete);
  const comments = details.threads.reduce((sum, thread) => sum + thread.comments.length, 0);
  return [
    { label: "Status", value: details.draft ? `Draft · ${state}` : state },
    { label: "Branches", value: `${details.headBranch} → ${details.baseBranch}` },
    {
      label: "Reviews",
      value: details.reviewDecision ? verdictLabel(details.reviewDecision) : "No review decision",
      warning: details.reviewDecision === "CHANGES_REQUESTED",
    },
    {
      label: "Since review",
      value: details.updatedSinceReview === null ? "No reviewed commit available" : details.updatedSinceReview ? "Updated since review" : "Head unchanged since review",
    },
    { label: "Latest review", value: details.lastReviewAt ? shortDateTime(details.lastReviewAt) : "—" },
    {
      label: "Checks",
      value: checks === "SUCCESS" ? "Passing" : checks === "FAILURE" || checks === "ERROR" ? "Failing" : checks === "PENDING" || checks === "EXPECTED" ? "In progress" : "Unknown",
    },
    { label: "Conflicts", value: details.mergeable === "MERGEABLE" ? "Clear" : details.mergeable === "CONFLICTING" ? "Has conflicts" : "Not yet known" },
    { label: "Behind target", value: details.behindBy === null ? "Unknown" : counted(details.behindBy, "commit") },
    {
      label: "Unresolved",
      value: `${plus(comments, commentsComplete)} ${countWord(commentsComplete ? comments : 2, "comment")} in ${plus(details.threads.length, details.threadsComplete)} ${countWord(details.threadsComplete ? details.threads.length : 2, "thread")}`,
    },
  ];
}

export function shortDateTime(text: string): string {
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? text : dateTimeText(date);
}

/** The first open, non-bare repository with a remote whose fetch URL names the GitHub repository. */
export function localRepositoryFor(open: readonly RepositorySnapshot[], repository: string): RepositorySnapshot | null {
  const wanted = repository.toLowerCase();
  return (
    open.find(
      (candidate) =>
        !candidate.isBare &&
        candidate.remotes.some((remote) => {
          const named = remote.fetchUrl ? hostingRepositoryFromUrl(remote.fetchUrl) : undefined;
          return named?.provider === "github" && named.repository.toLowerCase() === wanted;
        }),
    ) ?? null
  );
}

/** A usable worktree already at the pull request's head. */
export function worktreeAtHead(worktrees: readonly WorktreeListEntry[], headSha: string): WorktreeListEntry | null {
  const head = headSha.toLowerCase();
  return worktrees.find((worktree) => !worktree.bare && !worktree.prunable && !worktree.stale && worktree.head?.toLowerCase() === head) ?? null;
}

export const filesPageAddress = (repository: string, number: number) => `${WEB_HOST}/${repository}/pull/${number}/files`;

export interface CommentLine {
  side: "LEFT" | "RIGHT";
  line: number;
}

export type ThreadTarget = { file: number; line: CommentLine | null } | { missing: string };

export const THREAD_FILE_MISSING = "This file is not in the loaded PR comparison. Open the comment on GitHub for its original context.";

/** The file of the loaded page a thread's button opens, and its line for a current thread with a side. */
export function threadTarget(thread: ReviewThread, page: PullRequestFilesPage): ThreadTarget {
  const file = page.files.findIndex((candidate) => candidate.path === thread.path || candidate.oldPath === thread.path);
  if (file < 0) return { missing: THREAD_FILE_MISSING };
  const side = thread.side === "LEFT" || thread.side === "RIGHT" ? thread.side : null;
  return { file, line: !thread.outdated && side && thread.line !== null ? { side, line: thread.line } : null };
}

/** The index among the patch lines of a comment's line, or -1 outside the diff context. */
export function commentLineIndex(lines: readonly PatchLine[], target: CommentLine): number {
  return lines.findIndex((line) => line.kind !== "hunk" && line.kind !== "metadata" && (target.side === "RIGHT" ? line.newLine === target.line && line.kind !== "deletion" : line.oldLine === target.line && line.kind !== "addition"));
}

export const fileOptionLabel = (file: PullRequestFile) => `${file.path} (+${file.additions} -${file.deletions})`;

export const COMMENT_LINE_MISSING = "This comment's line is outside the available diff context. Open the comment on GitHub for its original context.";

/** The notices over a file of the pull-request diff, in order. */
export function diffNotices(file: PullRequestFile, page: PullRequestFilesPage, lineMissing: boolean): string[] {
  const notices: string[] = [];
  if (file.oldPath && file.oldPath !== file.path) notices.push(`Renamed from ${file.oldPath}`);
  if (file.unavailableReason) notices.push(file.unavailableReason);
  if (file.patchAvailable && !file.patchComplete) notices.push("GitHub's text patch is incomplete or exceeds the preview limit. Open GitHub for the full diff.");
  if (lineMissing) notices.push(COMMENT_LINE_MISSING);
  if (!page.complete) notices.push("The file list is incomplete; more files are available on GitHub.");
  if (file.patchAvailable && !file.lines.some((line) => line.kind === "addition" || line.kind === "deletion")) notices.push("No text changes in this file.");
  return notices;
}
