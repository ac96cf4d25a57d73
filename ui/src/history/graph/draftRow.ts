// The uncommitted-changes row: what the working tree gives it, and the figures and text it shows.
import type { WorkingTreeCounts } from "./composeRows";
import { draftShortSummary, draftSummary, type DraftCounts } from "./rowText";

/** Working-tree input of the uncommitted-changes row; the line counts are null where any entry's is unknown. */
export interface GraphWorkingTree extends DraftCounts {
  /** Number of changed entries; 0 means clean (no draft row unless an optimistic commit exists). */
  changeCount: number;
}

/** A commit being created: shown as the draft row until the history contains it. */
export interface GraphOptimisticCommit {
  subject: string;
  parentId: string | null;
  commitId: string | null;
}

const sumOrNull = (a: number | null, b: number | null): number | null => (a === null || b === null ? null : a + b);

/** The row's line counts: both sides together, unknown when either side is. */
export function draftRowCounts(workingTree: GraphWorkingTree | null): WorkingTreeCounts | null {
  if (!workingTree) return null;
  return {
    changeCount: workingTree.changeCount,
    additions: sumOrNull(workingTree.stagedAdditions, workingTree.unstagedAdditions),
    deletions: sumOrNull(workingTree.stagedDeletions, workingTree.unstagedDeletions),
  };
}

/** The row's detail text and its short form; a commit under way says so instead. */
export function draftRowDetails(
  workingTree: GraphWorkingTree | null,
  optimisticCommit: GraphOptimisticCommit | null,
): { detail: string | undefined; shortDetail: string | undefined } {
  if (optimisticCommit) return { detail: optimisticCommit.commitId ? "Loading commit…" : "Committing…", shortDetail: undefined };
  if (!workingTree) return { detail: undefined, shortDetail: undefined };
  return { detail: draftSummary(workingTree), shortDetail: draftShortSummary(workingTree) };
}
