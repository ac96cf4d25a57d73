// The history's merged-pull-request marks for the GitHub project of the repository's remotes;
// the merged pull requests load as the history appears and are checked each minute.
import { useEffect, useMemo, useState } from "react";
import { hostingRepositoryOfRemotes, type RemoteUrls } from "../../ipc/hostingUrls";
import { commitPullRequestMarks, NO_COMMIT_PULL_REQUEST_MARKS, type CommitPullRequestMarks } from "./mergedMarks";
import { useMergedPullRequests } from "./MergedPullRequestNote";

const STALE_CHECK_MS = 60_000;

export function useCommitPullRequestMarks(remotes: readonly RemoteUrls[], enabled: boolean): CommitPullRequestMarks {
  const urls = remotes.flatMap((remote) => [remote.fetchUrl, remote.pushUrl]).join("\n");
  const repository = useMemo(() => (enabled ? (hostingRepositoryOfRemotes(remotes, "github") ?? null) : null), [enabled, urls]); // eslint-disable-line react-hooks/exhaustive-deps
  const state = useMergedPullRequests(repository);
  // Marks fade once the merged pull requests grow stale, without a new load.
  const [now, setNow] = useState(Date.now);
  useEffect(() => {
    if (!repository) return;
    const timer = setInterval(() => setNow(Date.now()), STALE_CHECK_MS);
    return () => clearInterval(timer);
  }, [repository]);
  return useMemo(() => (repository ? commitPullRequestMarks(state, now) : NO_COMMIT_PULL_REQUEST_MARKS), [repository, state, now]);
}
