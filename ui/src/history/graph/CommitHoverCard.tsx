// The card a pointer over a commit's node shows: HEAD, the branch, where it branched off and the
// author.
import { useMemo } from "react";
import { id7 } from "../../common/shownIds";
import { shownName } from "../../common/shownNames";
import { graphBranchOrigin, hoverBranchName } from "./branchOrigin";
import type { GraphModel } from "./graphModel";
import type { HistoryRow } from "./historyRow";

const ORIGIN_NOTE = "Inferred from the current graph's first-parent ancestry; merges and rebases can change the apparent branching point.";

export function CommitHoverCard({ row, index, x, y, isHead, model }: { row: HistoryRow; index: number; x: number; y: number; isHead: boolean; model: GraphModel }) {
  const branch = hoverBranchName(row);
  const origin = useMemo(
    () => (branch === null || row.kind ? null : graphBranchOrigin(model.rows, model.labels, model.indexById, index, branch)),
    [branch, row.kind, model, index],
  );
  const below = y < (origin ? 120 : 50);
  return (
    <div className="commit-hover-card" style={{ left: Math.min(x + 12, window.innerWidth - 300), top: below ? y + 16 : y - 12 }} data-below={below ? "true" : undefined}>
      {isHead && <span className="commit-hover-head">HEAD</span>}
      {branch && <span className="commit-hover-branch">{shownName(branch)}</span>}
      {origin && (
        <span className="commit-hover-origin">
          <span>
            Branched off of {shownName(origin.branch)}
            {origin.distance === null && " (distance unavailable)"}
            {origin.distance !== null && origin.distance > 0 && <span className="commit-hover-distance">-{origin.distance}</span>}
          </span>
          <span>Branch point {id7(origin.point)}</span>
          <span className="commit-hover-note">{ORIGIN_NOTE}</span>
        </span>
      )}
      <span className="commit-hover-author">{row.authorEmail ? `${row.author} <${row.authorEmail}>` : `${row.author} email unavailable`}</span>
    </div>
  );
}
