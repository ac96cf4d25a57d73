// One row's cells: branch badges beside the graph, message with tags, author, date, SHA, size.
import { memo, useState, type MouseEvent, type PointerEvent, type ReactNode } from "react";
import { createPortal } from "react-dom";
import type { CommitReference } from "../types";
import { Icon } from "../../common/icons";
import { COMMIT_ROW_HEIGHT } from "./graphConstants";
import type { HistoryRow } from "./historyRow";
import {
  badgeColor,
  copyShaTitle,
  divergenceExplanation,
  divergenceLabel,
  formatCommitDate,
  moreBranchesTitle,
  orderedBranchRefs,
  pinMarkText,
  sizeTitle,
} from "./rowText";
import { shownName } from "../../common/shownNames";
import { worktreesOfReference, type WorktreeMark, type WorktreeMarks } from "./worktreeMarks";
import type { CommitPullRequestMark } from "../../hosting/pulls/mergedMarks";
import { PullRequestMarks } from "../../hosting/pulls/PullRequestMarks";
import { BOUNDARY_TAG } from "../../recompose/recomposeTexts";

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
  /** During a recomposition session: a commit that can be moved, the boundary, or a row that takes no input. */
  recompose?: "movable" | "boundary" | "disabled" | null;
  /** The commit being dragged. */
  dragging?: boolean;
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
  // What the detail shortens to when the cell is narrow (the whole detail stays as a tooltip).
  shortDetail?: string;
  /** The compact layout: author, date, SHA and size live in a pop-over. */
  compact: boolean;
  onClick(row: HistoryRow, event: MouseEvent): void;
  onDoubleClick(row: HistoryRow): void;
  onContextMenu(row: HistoryRow, event: MouseEvent): void;
  /** Context menu on a branch badge or a tag of the row. */
  onReferenceMenu?(row: HistoryRow, reference: CommitReference, event: MouseEvent): void;
  /** Double-click on a branch badge. */
  onReferenceActivate?(row: HistoryRow, reference: CommitReference): void;
  /** Branches checked out in another worktree. */
  worktreeMarks: WorktreeMarks;
  /** The merged pull requests the commit stands for. */
  pullRequests?: readonly CommitPullRequestMark[];
  /** The branch a pull or push runs for, and which. */
  busyBranch?: string | null;
  busyOperation?: "pull" | "push" | null;
  onHover(row: HistoryRow | null): void;
  /** A press on the row's graph cell or message, which may start a drag. */
  onPointerDown?(row: HistoryRow, event: PointerEvent): void;
}

// Where a press starts dragging a commit: its graph cells and its message.
const DRAG_CELLS = ".commit-cell-branches, .commit-cell-graph, .commit-cell-details";

function BranchBadge({
  reference,
  color,
  pinned,
  busy,
  worktrees,
  onMenu,
  onActivate,
}: {
  reference: CommitReference;
  color: string;
  pinned: readonly string[];
  busy: "pull" | "push" | null;
  worktrees: readonly WorktreeMark[];
  onMenu?(reference: CommitReference, event: MouseEvent): void;
  onActivate?(reference: CommitReference): void;
}) {
  const pin = reference.kind === "branch" ? pinMarkText(reference.name, pinned) : null;
  const remote = reference.kind === "remote" || reference.remoteNames.length > 0;
  const divergence = divergenceLabel(reference);
  const name = badgeName(reference);
  return (
    <span className="graph-badge-group">
    <span
      className="graph-badge"
      style={{ ["--badge-color" as string]: color }}
      title={name}
      data-reference={`${reference.kind}:${reference.name}`}
      onContextMenu={onMenu && ((event) => onMenu(reference, event))}
      onDoubleClick={
        onActivate &&
        ((event) => {
          event.stopPropagation();
          onActivate(reference);
        })
      }
    >
      {busy && <span className="spinner graph-badge-busy" role="img" aria-label={busy === "pull" ? "Pulling branch" : "Pushing branch"} title={busy === "pull" ? "Pulling branch" : "Pushing branch"} />}
      <span className="graph-badge-name" style={{ minWidth: `${Math.min(name.length, 8)}ch` }}>
        {name}
      </span>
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
        <span className="graph-badge-mark" title={remoteMarkTitle(reference)}>
          <Icon name="remoteMark" />
        </span>
      )}
      {worktrees.length > 0 && <WorktreeMarker worktrees={worktrees} />}
    </span>
      {divergence && (
        <span className="graph-badge-divergence" title={divergenceExplanation(reference) ?? undefined}>
          {divergence}
        </span>
      )}
    </span>
  );
}

function remoteMarkTitle(reference: CommitReference): string {
  const remotes = shownName(reference.remoteNames.join(", ") || reference.name);
  return reference.kind === "remote" ? `Remote branch on ${remotes}` : `Also on ${remotes}`;
}

/** A remote-tracking branch with no local branch here reads as "origin/feature". */
function badgeName(reference: CommitReference): string {
  if (reference.kind === "remote" && reference.remoteNames.length === 1) return shownName(`${reference.remoteNames[0]}/${reference.name}`);
  return shownName(reference.name);
}

/** Where a pop-over opens: below its anchor, kept inside the window. */
type Anchor = { left: number; bottom: number } | null;
const anchorOf = (event: MouseEvent<HTMLElement>): Anchor => {
  const box = event.currentTarget.getBoundingClientRect();
  return { left: box.left, bottom: box.bottom };
};

// Rows are moved by a transform, which would pin a fixed pop-over to the row: it lives in the body.
function RowPopover({ anchor, className = "", children }: { anchor: Anchor; className?: string; children: ReactNode }) {
  if (anchor === null) return null;
  return createPortal(
    <div className={`row-popover ${className}`} role="tooltip" style={{ left: Math.min(anchor.left, window.innerWidth - 260), top: anchor.bottom + 4 }}>
      {children}
    </div>,
    document.body,
  );
}

/** The badge's mark for a branch checked out elsewhere: where, on hover. */
function WorktreeMarker({ worktrees }: { worktrees: readonly WorktreeMark[] }) {
  const [anchor, setAnchor] = useState<Anchor>(null);
  return (
    <span
      className="graph-badge-mark graph-badge-worktree"
      role="img"
      aria-label="Checked out in worktree"
      // The pop-over says it all; an empty title keeps the badge's own tooltip from covering it.
      title=""
      onMouseEnter={(event) => setAnchor(anchorOf(event))}
      onMouseLeave={() => setAnchor(null)}
    >
      <Icon name="worktreeMark" />
      <RowPopover anchor={anchor} className="worktree-mark-popover">
        <span className="row-popover-heading">Checked out in worktree</span>
        {worktrees.map((worktree) => (
          <span key={worktree.path} className="worktree-mark-entry">
            <span className="worktree-mark-name">
              {shownName(worktree.name)}
              {worktree.unavailable && <span className="worktree-mark-unavailable">Unavailable</span>}
            </span>
            <span className="worktree-mark-path">{shownName(worktree.path)}</span>
          </span>
        ))}
      </RowPopover>
    </span>
  );
}

/** A list that opens below its anchor while the pointer is on it. */
function HoverList({ className, title, children, label }: { className: string; title: string; label: string; children: ReactNode }) {
  const [anchor, setAnchor] = useState<Anchor>(null);
  return (
    <span className={className} title={title} onMouseEnter={(event) => setAnchor(anchorOf(event))} onMouseLeave={() => setAnchor(null)}>
      {label}
      <RowPopover anchor={anchor}>{children}</RowPopover>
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
  if (state.recompose) names.push(`is-recompose-${state.recompose}`);
  if (state.dragging) names.push("is-dragging");
  return names.join(" ");
}

/** Rows re-render only when something they show changed; the state flags arrive as a fresh object. */
function sameRowProps(a: CommitRowProps, b: CommitRowProps): boolean {
  for (const key of Object.keys(b) as Array<keyof CommitRowProps>) {
    if (key === "state") continue;
    if (a[key] !== b[key]) return false;
  }
  for (const flag of Object.keys(b.state) as Array<keyof CommitRowState>) if (a.state[flag] !== b.state[flag]) return false;
  return true;
}

export const CommitRow = memo(function CommitRow(props: CommitRowProps) {
  const { row, index, state, color, label, hovered, headBranch, pinned } = props;
  const onReferenceMenu = props.onReferenceMenu
    ? (reference: CommitReference, event: MouseEvent) => {
        event.preventDefault();
        event.stopPropagation();
        props.onReferenceMenu?.(row, reference, event);
      }
    : undefined;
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
      onPointerDown={
        props.onPointerDown &&
        ((event) => {
          if (event.target instanceof Element && event.target.closest(DRAG_CELLS)) props.onPointerDown?.(row, event);
        })
      }
      aria-disabled={state.recompose === "disabled" || undefined}
    >
      {state.recompose === "boundary" && (
        <span className="recompose-line-tag is-boundary" aria-hidden="true">
          {BOUNDARY_TAG}
        </span>
      )}
      <div className="commit-cell commit-cell-branches">
        {first && (
          <BranchBadge
            reference={first}
            color={badgeColor(first.name, label, color)}
            pinned={pinned}
            busy={first.kind === "branch" && first.name === props.busyBranch ? (props.busyOperation ?? null) : null}
            worktrees={worktreesOfReference(props.worktreeMarks, first.kind, first.name, first.local)}
            onMenu={onReferenceMenu}
            onActivate={props.onReferenceActivate && ((reference) => props.onReferenceActivate?.(row, reference))}
          />
        )}
        {more > 0 && (
          <HoverList className="graph-badge graph-badge-more" title={moreBranchesTitle(more)} label={`+${more}`}>
            {branches.map((reference) => (
              <span
                key={`${reference.kind}:${reference.name}`}
                className="row-popover-item"
                data-reference={`${reference.kind}:${reference.name}`}
                onContextMenu={onReferenceMenu && ((event) => onReferenceMenu(reference, event))}
              >
                {shownName(reference.name)}
              </span>
            ))}
          </HoverList>
        )}
        {!first && hovered && label && !row.kind && (
          <span className="graph-badge graph-badge-ghost" style={{ ["--badge-color" as string]: color }} title={`Lane of ${shownName(label)}`}>
            {shownName(label)}
          </span>
        )}
      </div>
      <div className="commit-cell commit-cell-graph" />
      <div className="commit-cell commit-cell-details">
        <span className="commit-subject" title={row.subject}>
          {row.subject}
        </span>
        {props.detail && (
          <span className="commit-detail" title={props.detail} data-short={props.shortDetail}>
            {props.detail}
          </span>
        )}
        {row.kind === "stash" && <span className="commit-detail">{row.shortId}</span>}
        {props.pullRequests && <PullRequestMarks marks={props.pullRequests} />}
        {tags.length > 0 && <RowTags tags={tags} onMenu={onReferenceMenu} />}
        {props.compact && !row.kind && <CompactFacts row={row} />}
      </div>
      <div className="commit-cell commit-cell-author" title={row.authorEmail ? `${row.author} <${row.authorEmail}>` : row.author || undefined}>
        {row.kind === "draft" ? "" : row.author}
      </div>
      <div className="commit-cell commit-cell-date" title={row.authoredAt > 0 ? formatCommitDate(row.authoredAt) : undefined}>
        {row.authoredAt > 0 ? formatCommitDate(row.authoredAt) : ""}
      </div>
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
}, sameRowProps);

/** Tags overlap by 10 px; a hover lays them side by side and lists them all. */
function RowTags({ tags, onMenu }: { tags: readonly CommitReference[]; onMenu?(reference: CommitReference, event: MouseEvent): void }) {
  const [anchor, setAnchor] = useState<Anchor>(null);
  return (
    <span className={anchor ? "commit-tags is-open" : "commit-tags"} onMouseEnter={(event) => setAnchor(anchorOf(event))} onMouseLeave={() => setAnchor(null)}>
      {tags.map((tag) => (
        <span
          key={tag.name}
          className="graph-tag"
          title={shownName(tag.name)}
          data-reference={`tag:${tag.name}`}
          onContextMenu={onMenu && ((event) => onMenu(tag, event))}
        >
          <Icon name="tagMark" />
          {shownName(tag.name)}
        </span>
      ))}
      {tags.length > 1 && (
        <RowPopover anchor={anchor}>
          {tags.map((tag) => (
            <span key={tag.name} className="row-popover-item">
              {shownName(tag.name)}
            </span>
          ))}
        </RowPopover>
      )}
    </span>
  );
}

/** The compact layout's pop-over with what the hidden columns show. */
function CompactFacts({ row }: { row: HistoryRow }) {
  const [anchor, setAnchor] = useState<Anchor>(null);
  const facts: Array<[string, string]> = [
    ["Author", row.author],
    ["Date", row.authoredAt > 0 ? formatCommitDate(row.authoredAt) : ""],
    ["SHA", row.shortId],
    ["Changes", row.additions !== undefined && row.deletions !== undefined ? `+${row.additions} -${row.deletions}` : ""],
  ];
  return (
    <span className="commit-facts" onMouseEnter={(event) => setAnchor(anchorOf(event))} onMouseLeave={() => setAnchor(null)}>
      {row.shortId}
      <RowPopover anchor={anchor} className="commit-facts-popover">
        {facts.map(([name, value]) => (
          <span key={name} className="row-popover-fact">
            <span className="row-popover-name">{name}</span>
            <span>{value}</span>
          </span>
        ))}
      </RowPopover>
    </span>
  );
}
