// The behind and unresolved-comment counts of pull requests, from the comparison cache: read
// for the rows that want them, and drawn again when a batch lands.
import { useCallback, useEffect, useMemo, useState } from "react";
import { comparisonKey, countText } from "./comparisonCache";
import type { HostingPrComparisonRequest, PullRequestListItem } from "./pullRequestRecords";
import { comparisonCache } from "./pullRequestService";

export const compareRequest = (item: PullRequestListItem): HostingPrComparisonRequest => ({
  repository: item.repository,
  number: item.number,
  baseRefName: item.baseRefName,
  headSha: item.headSha,
});

/** The counts as known now; `landed` draws them again. */
export function useComparisonCounts() {
  const [version, setVersion] = useState(0);
  const landed = useCallback(() => setVersion((value) => value + 1), []);
  const counts = useMemo(
    () => ({
      behind: (item: PullRequestListItem) => {
        const state = comparisonCache.state(compareRequest(item));
        return state.kind === "known" ? (state.comparison.behindBy ?? undefined) : undefined;
      },
      unresolved: (item: PullRequestListItem) => {
        const state = comparisonCache.state(compareRequest(item));
        return state.kind === "known" ? (state.comparison.unresolvedCommentCount ?? undefined) : undefined;
      },
    }),
    // Counts change when a batch lands.
    [version], // eslint-disable-line react-hooks/exhaustive-deps
  );
  return { counts, landed };
}

/** Asks the cache for the comparisons of `wanted` whenever that set changes. */
export function useWantedComparisons(wanted: readonly PullRequestListItem[], landed: () => void): void {
  const wantedKey = wanted.map((item) => comparisonKey(compareRequest(item))).join("\n");
  useEffect(() => {
    if (wanted.length === 0) return;
    let current = true;
    const asked = comparisonCache.ensure(wanted.map(compareRequest));
    landed();
    void asked.then(() => current && landed());
    return () => {
      current = false;
    };
  }, [wantedKey]); // eslint-disable-line react-hooks/exhaustive-deps
}

/** The text of a row's count cell. */
export const countCell = (item: PullRequestListItem, pick: "behindBy" | "unresolvedCommentCount") =>
  countText(comparisonCache.state(compareRequest(item)), (comparison) => comparison[pick]);
