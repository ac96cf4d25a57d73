// The marks of merged pull requests in the history: each merge commit a pull request produced
// names it; the marks are drawn faded while the merged pull requests are stale.
import { MERGED_RECHECK_MS, type MergedState } from "./mergedPullRequests";

export interface CommitPullRequestMark {
  number: number;
  text: string;
  title: string;
  url: string;
  stale: boolean;
}

/** By commit id in lower case, the pull requests merged as that commit, newest merge first. */
export type CommitPullRequestMarks = ReadonlyMap<string, readonly CommitPullRequestMark[]>;

export const NO_COMMIT_PULL_REQUEST_MARKS: CommitPullRequestMarks = new Map();

/** Stale: the last load failed, or the pull requests are older than 30 minutes. */
export const mergedStateStale = (state: MergedState, now: number): boolean =>
  state.error !== null || state.fetchedAt === null || now - state.fetchedAt > MERGED_RECHECK_MS;

export function commitPullRequestMarks(state: MergedState | null, now: number): CommitPullRequestMarks {
  if (!state || state.pulls.length === 0) return NO_COMMIT_PULL_REQUEST_MARKS;
  const stale = mergedStateStale(state, now);
  const marks = new Map<string, CommitPullRequestMark[]>();
  for (const pull of state.pulls) {
    const commit = pull.merged.sha.toLowerCase();
    const shown = marks.get(commit) ?? [];
    if (shown.some((mark) => mark.url === pull.url)) continue;
    shown.push({ number: pull.number, text: `#${pull.number}`, title: `Merged pull request #${pull.number}: ${pull.title}`, url: pull.url, stale });
    marks.set(commit, shown);
  }
  return marks;
}
