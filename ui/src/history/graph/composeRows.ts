// The row list the table shows: commit rows with pinned lanes, the uncommitted-changes row with
// its corridor down to HEAD, and stash rows beside their base commits.
import type { HistoryCommit, StashEntry } from "../types";
import { buildBranchLabels, preferredBranchLabel } from "./branchLabels";
import { labelColor } from "./graphColors";
import { DRAFT_ROW_FALLBACK_COLOR, DRAFT_ROW_ID, STASH_ROW_COLOR, STASH_ROW_PREFIX } from "./graphConstants";
import { presentCommit, type HistoryRow } from "./historyRow";
import { applyPinnedBranchLanes, laneCountOf } from "./pinnedLanes";

export interface WorkingTreeCounts {
  changeCount: number;
  /** Summed line counts of staged and unstaged entries; null when any is unknown. */
  additions: number | null;
  deletions: number | null;
}

export interface OptimisticCommit {
  subject: string;
  parentId: string | null;
  commitId: string | null;
}

export interface ComposeInput {
  commits: readonly HistoryCommit[];
  headId: string | null;
  pinnedBranches: readonly string[];
  stashes: readonly StashEntry[];
  workingTree: WorkingTreeCounts | null;
  optimisticCommit: OptimisticCommit | null;
}

const presented = new WeakMap<HistoryCommit, HistoryRow>();

/** Presenting is pure per commit; identical commit objects present to the identical row. */
export function presentCommitCached(commit: HistoryCommit): HistoryRow {
  let row = presented.get(commit);
  if (!row) {
    row = presentCommit(commit);
    presented.set(commit, row);
  }
  return row;
}

export function stashRowId(stash: StashEntry): string {
  return `${STASH_ROW_PREFIX}${stash.commit}`;
}

function stashRow(stash: StashEntry, base: string | null): HistoryRow {
  return {
    id: stashRowId(stash),
    shortId: stash.reference,
    subject: stash.message,
    body: stash.message,
    author: "Stash",
    authorEmail: "",
    authoredAt: stash.createdAt,
    parents: base ? [base] : [],
    lane: 0,
    parentLanes: [0],
    passingLanes: [],
    laneCount: 1,
    color: STASH_ROW_COLOR,
    refs: [],
    kind: "stash",
    stash,
  };
}

const sortedUnique = (lanes: Iterable<number>): number[] => Array.from(new Set(lanes)).sort((a, b) => a - b);

interface Corridor {
  lane: number;
  reserved: boolean;
  headIndex: number;
}

function applyDraftCorridor(rows: HistoryRow[], corridor: Corridor, headId: string): HistoryRow[] {
  const D = corridor.lane;
  const owners = new Map<number, string>();
  const labels = rows.map((row) => {
    const label = preferredBranchLabel(row) ?? owners.get(row.lane);
    if (label !== undefined) owners.set(row.lane, label);
    return label;
  });
  const headLabel = labels[corridor.headIndex];
  owners.clear();
  return rows.map((row, i) => {
    const label = labels[i];
    const isHead = i === corridor.headIndex;
    const dPasses = row.passingLanes.includes(D);
    const mergeKeepsD = row.parents.length > 1 && row.parents.some((p, k) => p === headId && row.parentLanes[k] === D);
    const keepD =
      isHead ||
      headLabel === undefined ||
      (label !== undefined && label === headLabel) ||
      (label === undefined && dPasses) ||
      mergeKeepsD ||
      (owners.get(D) === headLabel && dPasses);
    const shift = (lane: number): number => {
      if (!corridor.reserved) return lane;
      if (lane > D) return lane + 1;
      if (lane === D && !keepD) return lane + 1;
      return lane;
    };
    const out: HistoryRow = {
      ...row,
      lane: shift(row.lane),
      parentLanes: row.parentLanes.map((lane, k) => (lane === D && row.parents[k] === headId ? D : shift(lane))),
      passingLanes: sortedUnique(row.passingLanes.map(shift)),
    };
    const dotted = (row.dottedPassingLanes ?? []).map((lane) => (lane === D ? D : shift(lane)));
    if (i < corridor.headIndex) dotted.push(D);
    if (dotted.length > 0) out.dottedPassingLanes = sortedUnique(dotted);
    else delete out.dottedPassingLanes;
    if (label !== undefined) owners.set(row.lane, label);
    if (mergeKeepsD && headLabel !== undefined) owners.set(D, headLabel);
    out.laneCount = Math.max(row.laneCount, laneCountOf(out), D + 1);
    return out;
  });
}

function firstFreeLaneRightOf(lane: number, occupied: ReadonlySet<number>): number {
  let l = lane + 1;
  while (occupied.has(l)) l += 1;
  return l;
}

export function composeHistoryRows(input: ComposeInput): HistoryRow[] {
  const { commits, headId, pinnedBranches, stashes, workingTree, optimisticCommit } = input;
  const H = optimisticCommit ? optimisticCommit.parentId : headId;
  const dirty = (workingTree?.changeCount ?? 0) > 0;
  const out: HistoryRow[] = [];

  let rows = applyPinnedBranchLanes(commits.map(presentCommitCached), pinnedBranches);
  const indexById = new Map<string, number>();
  rows.forEach((row, i) => indexById.set(row.id, i));

  const markersByBase = new Map<string, StashEntry[]>();
  for (const stash of stashes) {
    const base = stash.graphBaseCommit ?? stash.baseCommit;
    if (base === null || !indexById.has(base)) out.push(stashRow(stash, base));
    else markersByBase.set(base, [...(markersByBase.get(base) ?? []), stash]);
  }

  const h = H !== null ? indexById.get(H) : undefined;
  const D = h !== undefined ? rows[h].lane : 0;
  const pinnedCount = pinnedBranches.length;
  const corridorDrawn = dirty && h !== undefined && h > 0;
  if (corridorDrawn && H !== null) {
    rows = applyDraftCorridor(rows, { lane: D, reserved: pinnedCount === 0 || D >= pinnedCount, headIndex: h }, H);
  }

  const { rowLabels } = buildBranchLabels(rows);
  rows = rows.map((row, i) => {
    const color = labelColor(rowLabels[i], row.lane);
    return color === row.color ? row : { ...row, color };
  });

  if (dirty || optimisticCommit) {
    const headRow = h !== undefined ? rows[h] : undefined;
    const draft: HistoryRow = {
      id: DRAFT_ROW_ID,
      shortId: "",
      subject: optimisticCommit?.subject ?? "Uncommitted changes",
      body: "",
      author: "",
      authorEmail: "",
      authoredAt: 0,
      parents: H ? [H] : [],
      lane: D,
      parentLanes: H ? [D] : [],
      passingLanes: [],
      laneCount: Math.max(headRow?.laneCount ?? 1, D + 1),
      color: headRow?.color ?? DRAFT_ROW_FALLBACK_COLOR,
      refs: [],
      kind: "draft",
    };
    if (!optimisticCommit && workingTree && workingTree.additions !== null && workingTree.deletions !== null) {
      draft.additions = workingTree.additions;
      draft.deletions = workingTree.deletions;
    }
    out.push(draft);
  }

  // Every lane used by the rows above, for placing stash markers clear of them.
  const usedAbove = new Set<number>();
  rows.forEach((row, i) => {
    const markers = markersByBase.get(row.id);
    if (markers) {
      const isHead = i === h;
      const previous = i > 0 ? rows[i - 1] : undefined;
      const taken = new Set<number>([...usedAbove, row.lane]);
      for (const stash of markers) {
        const lane = firstFreeLaneRightOf(row.lane, taken);
        taken.add(lane);
        const marker = stashRow(stash, row.id);
        marker.lane = lane;
        marker.parentLanes = [row.lane];
        marker.passingLanes =
          previous && !isHead ? sortedUnique([...previous.parentLanes, ...previous.passingLanes, ...row.passingLanes]) : [];
        const dotted = (previous?.dottedPassingLanes ?? []).map((l) => (l === row.lane ? lane : l));
        if (dirty && corridorDrawn && !isHead) dotted.push(D);
        if (dotted.length === 0 && isHead && dirty) dotted.push(row.lane);
        if (dotted.length > 0) marker.dottedPassingLanes = sortedUnique(dotted);
        marker.laneCount = Math.max(row.laneCount, lane + 1);
        out.push(marker);
        usedAbove.add(lane);
      }
    }
    out.push(row);
    usedAbove.add(row.lane);
    row.parentLanes.forEach((l) => usedAbove.add(l));
    row.passingLanes.forEach((l) => usedAbove.add(l));
    row.dottedPassingLanes?.forEach((l) => usedAbove.add(l));
  });
  return out;
}
