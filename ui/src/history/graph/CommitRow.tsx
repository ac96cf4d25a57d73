// One row's cells: branch badges beside the graph, message with tags, author, date, SHA, size.
import { memo, type MouseEvent } from "react";
import type { CommitReference } from "../types";
import { Icon } from "../../common/icons";
import { COMMIT_ROW_HEIGHT } from "./graphConstants";
import type { HistoryRow } from "./historyRow";
import {
  badgeColor,
  copyShaTitle,
  formatCommitDate,
  moreBranchesTitle,
  orderedBranchRefs,
  pinMarkText,
  sizeTitle,
} from "./rowText";

export interface CommitRowState {
  selected: boolean;
  /** In the selected set (the focused row or one of several). */
  inSelection: boolean;
  multiSelected: boolean;
  compareHighlight: boolean;
  compareEndpoint: boolean;
  searchMatch: boolean;
  activeSearchMatch: boolean;
  pending: boolean;
}

export interface CommitRowProps {
  row: HistoryRow;
  index: number;
  state: CommitRowState;
  /** Node colour as drawn (theme variables resolved). */
  color: string;
  label: string | undefined;
  hovered: boolean;
  headBranch: string | null;
  pinned: readonly string[];
  /** Second line of the draft row. */
  detail?: string;
  onClick(row: HistoryRow, event: MouseEvent): void;
  onDoubleClick(row: HistoryRow): void;
  onContextMenu(row: HistoryRow, event: MouseEvent): void;
  onHover(row: HistoryRow | null): void;
}

function BranchBadge({ reference, color, pinned }: { reference: CommitReference; color: string; pinned: readonly string[] }) {
  const pin = reference.kind === "branch" ? pinMarkText(reference.name, pinned) : null;
  const remote = reference.kind === "remote" || reference.remoteNames.length > 0;
  return (
    <span className="graph-badge" style={{ ["--badge-color" as string]: color }} title={reference.name}>
      <span className="graph-badge-name">{reference.name}</span>
      {pin !== null && (
        <span className="graph-badge-mark" title={pin === "pin" ? "Pinned branch" : `Pinned branch ${pin}`}>
          <Icon name="pinMark" />
          {pin !== "pin" && pin}
        </span>
      )}
      {reference.kind === "branch" && reference.local && (
        <span className="graph-badge-local" title="Local branch">
          L
        </span>
      )}
      {remote && (
        <span className="graph-badge-mark" title={reference.remoteNames.join(", ") || reference.name}>
          <Icon name="remoteMark" />
        </span>
      )}
    </span>
  );
}

function rowClassName(row: HistoryRow, state: CommitRowState): string {
  const names = ["commit-row"];
  if (state.selected) names.push("is-selected");
  if (state.multiSelected) names.push("is-multi-selected");
  if (state.compareHighlight) names.push("is-compare");
  if (state.compareEndpoint) names.push("is-compare-endpoint");
  if (state.searchMatch) names.push("is-search-match");
  if (state.activeSearchMatch) names.push("is-active-search-match");
  if (state.pending) names.push("is-pending");
  if (row.kind) names.push(`is-${row.kind}`);
  return names.join(" ");
}

export const CommitRow = memo(function CommitRow(props: CommitRowProps) {
  const { row, index, state, color, label, hovered, headBranch, pinned } = props;
  const branches = orderedBranchRefs(row.refs, headBranch, pinned);
  const tags = row.refs.filter((r) => r.kind === "tag");
  const first = branches[0];
  const more = branches.length - 1;
  const copySha = (event: MouseEvent) => {
    event.stopPropagation();
    void navigator.clipboard?.writeText(row.id).catch(() => undefined);
  };
  return (
    <div
      role="row"
      aria-selected={state.selected || state.inSelection}
      tabIndex={-1}
      data-row-id={row.id}
      data-row-index={index}
      className={rowClassName(row, state)}
      style={{ transform: `translateY(${index * COMMIT_ROW_HEIGHT}px)` }}
      onClick={(event) => props.onClick(row, event)}
      onDoubleClick={() => props.onDoubleClick(row)}
      onContextMenu={(event) => props.onContextMenu(row, event)}
      onMouseEnter={() => props.onHover(row)}
    >
      <div className="commit-cell commit-cell-branches">
        {first && <BranchBadge reference={first} color={badgeColor(first.name, label, color)} pinned={pinned} />}
        {more > 0 && (
          <span className="graph-badge graph-badge-more" title={moreBranchesTitle(more)}>
            +{more}
          </span>
        )}
        {!first && hovered && label && !row.kind && (
          <span className="graph-badge graph-badge-ghost" style={{ ["--badge-color" as string]: color }}>
            {label}
          </span>
        )}
      </div>
      <div className="commit-cell commit-cell-graph" />
      <div className="commit-cell commit-cell-details">
        <span className="commit-subject">{row.subject}</span>
        {props.detail && <span className="commit-detail">{props.detail}</span>}
        {row.kind === "stash" && <span className="commit-detail">{row.shortId}</span>}
        {tags.length > 0 && (
          <span className="commit-tags">
            {tags.map((tag) => (
              <span key={tag.name} className="graph-tag" title={tag.name}>
                <Icon name="tagMark" />
                {tag.name}
              </span>
            ))}
          </span>
        )}
      </div>
      <div className="commit-cell commit-cell-author" title={row.authorEmail || undefined}>
        {row.kind === "draft" ? "" : row.author}
      </div>
      <div className="commit-cell commit-cell-date">{row.authoredAt > 0 ? formatCommitDate(row.authoredAt) : ""}</div>
      <div className="commit-cell commit-cell-sha">
        {row.kind === "draft" ? (
          state.pending ? "…" : ""
        ) : row.kind === "stash" ? (
          ""
        ) : (
          <button type="button" className="commit-sha" title={copyShaTitle(row.id)} onClick={copySha}>
            {row.shortId}
          </button>
        )}
      </div>
      <div
        className="commit-cell commit-cell-size"
        title={row.additions !== undefined && row.deletions !== undefined ? sizeTitle(row.additions, row.deletions) : undefined}
      >
        {row.additions !== undefined && <span className="commit-additions">+{row.additions}</span>}
        {row.deletions !== undefined && <span className="commit-deletions">-{row.deletions}</span>}
      </div>
    </div>
  );
});
