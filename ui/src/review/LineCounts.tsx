import type { LineStats } from "./draftBuckets";

// A file's or a draft's added and removed lines. A count git did not give (a binary file, or one
// the status reader did not count) shows as one dash rather than half a number.
export function LineCounts({ additions, deletions }: LineStats) {
  if (additions === null || deletions === null) {
    return (
      <span className="line-counts-unknown" title="Line counts unknown (a binary file, or not counted)">
        —
      </span>
    );
  }
  return (
    <>
      <span className="additions">+{additions}</span> <span className="deletions">-{deletions}</span>
    </>
  );
}
