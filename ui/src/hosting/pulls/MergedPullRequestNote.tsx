// The merged pull requests of the repository's GitHub project, loaded 5 s after the view
// appears and checked each minute while the window is visible, and the note under the branches.
import { useEffect, useState } from "react";
import { mergedBadgeNote, type MergedState } from "./mergedPullRequests";
import { mergedPullRequests } from "./pullRequestService";

const FIRST_LOAD_MS = 5_000;
const CHECK_MS = 60_000;

export function useMergedPullRequests(repository: string | null): MergedState | null {
  const [state, setState] = useState<MergedState | null>(() => (repository ? mergedPullRequests.state(repository) : null));
  useEffect(() => {
    setState(repository ? mergedPullRequests.state(repository) : null);
    if (!repository) return;
    const unsubscribe = mergedPullRequests.subscribe((changed, next) => {
      if (changed.toLowerCase() === repository.toLowerCase()) setState(next);
    });
    const check = () => {
      if (document.visibilityState !== "hidden") void mergedPullRequests.load(repository);
    };
    const first = setTimeout(check, FIRST_LOAD_MS);
    const timer = setInterval(check, CHECK_MS);
    return () => {
      unsubscribe();
      clearTimeout(first);
      clearInterval(timer);
    };
  }, [repository]);
  return state;
}

// Given the state the branch marks already follow, so one view keeps one set of timers.
export function MergedPullRequestNote({ state }: { state: MergedState | null }) {
  const note = mergedBadgeNote(state);
  if (!note) return null;
  return (
    <p className="sidebar-note merged-pr-note" title={state?.error ?? undefined}>
      {note}
    </p>
  );
}
