// Which branch each lane carries at each row, so lines and nodes take their branch's colour.
import { trunkBranchLabelRank, winsByTrunkRank } from "./graphColors";
import type { HistoryRow } from "./historyRow";

export interface BranchLabels {
  /** The label of each row's own node, by row index. */
  rowLabels: Array<string | undefined>;
  /** Per row index: lane → label. */
  laneLabels: Array<Map<number, string>>;
}

function firstRanked(names: readonly string[]): string | undefined {
  let best: string | undefined;
  for (const name of names) {
    if (best === undefined) best = name;
    else if (winsByTrunkRank(name, best)) best = name;
  }
  return best;
}

/** Pinned label, else the best local branch, else the best remote branch. */
export function preferredBranchLabel(row: HistoryRow): string | undefined {
  if (row.pinnedLaneLabel) return row.pinnedLaneLabel;
  const local = firstRanked(row.refs.filter((r) => r.kind === "branch").map((r) => r.name));
  if (local !== undefined) return local;
  return firstRanked(row.refs.filter((r) => r.kind === "remote").map((r) => r.name));
}

function combine(carried: string | undefined, exact: string | undefined): string | undefined {
  if (carried === undefined) return exact;
  if (exact === undefined) return carried;
  return winsByTrunkRank(exact, carried) ? exact : carried;
}

const touches = (row: HistoryRow, lane: number): boolean =>
  row.lane === lane || row.parentLanes.includes(lane) || row.passingLanes.includes(lane);

export interface BranchLabelState extends BranchLabels {
  exact: Array<string | undefined>;
  /** The map carried into the last row and that row's line map before look-ahead. */
  carriedIntoLast: Map<number, string>;
  lastLine: Map<number, string>;
}

function nextCommitRow(rows: readonly HistoryRow[], i: number): number {
  let j = i + 1;
  while (j < rows.length && rows[j].kind) j += 1;
  return j;
}

/** Look-ahead: a lane about to show a branch tip takes that branch's label one row early. */
function lookAhead(rows: readonly HistoryRow[], exact: ReadonlyArray<string | undefined>, i: number, line: Map<number, string>) {
  const row = rows[i];
  const j = nextCommitRow(rows, i);
  const next = j < rows.length ? rows[j] : undefined;
  if (!next || row.pinnedLaneLabel) return;
  const nextLabel = next.pinnedLaneLabel ?? exact[j];
  if (
    nextLabel !== undefined &&
    !(exact[i] !== undefined && next.lane === row.lane) &&
    trunkBranchLabelRank(line.get(next.lane)) === null &&
    (row.parentLanes.includes(next.lane) || row.passingLanes.includes(next.lane))
  ) {
    line.set(next.lane, nextLabel);
  }
}

function carryOn(row: HistoryRow, own: string | undefined, label: string | undefined, line: Map<number, string>) {
  const carry = new Map<number, string>();
  const keep = (lane: number) => {
    const l = line.get(lane);
    if (l !== undefined) carry.set(lane, l);
  };
  row.passingLanes.forEach(keep);
  for (let k = 1; k < row.parentLanes.length; k += 1) keep(row.parentLanes[k]);
  const fp = row.parentLanes[0];
  if (fp !== undefined) {
    const onLane = line.get(fp);
    let give: string | undefined;
    if (own !== undefined && own === label && fp !== row.lane && !winsByTrunkRank(onLane, label)) give = label;
    else if (fp === row.lane) give = label;
    else give = onLane;
    if (give !== undefined) carry.set(fp, give);
    else carry.delete(fp);
  }
  return carry;
}

/** Forward pass over rows [from, n), starting with the map carried into row `from`. */
function forwardPass(rows: readonly HistoryRow[], state: BranchLabelState, from: number, carriedIn: Map<number, string>) {
  const { exact, rowLabels, laneLabels } = state;
  let carried = carriedIn;
  for (let i = from; i < rows.length; i += 1) {
    const row = rows[i];
    if (row.kind) {
      rowLabels[i] = carried.get(row.lane);
      laneLabels[i] = carried;
      continue;
    }
    state.carriedIntoLast = carried;
    const own = exact[i];
    const fp = row.parentLanes[0];
    const startsOffLane = own !== undefined && fp !== undefined && fp !== row.lane;
    const label = row.pinnedLaneLabel ?? (startsOffLane ? own : combine(carried.get(row.lane), own));
    const line = new Map(carried);
    if (label !== undefined) line.set(row.lane, label);
    state.lastLine = new Map(line);
    lookAhead(rows, exact, i, line);
    rowLabels[i] = label;
    laneLabels[i] = line;
    carried = carryOn(row, own, label, line);
  }
}

/**
 * Backward pass for the labelled rows [from, to), bottom to top: a branch's label reaches up
 * its lane to where the lane began. Rows above `protectBefore` only gain labels where they had
 * none (their own walks ran earlier and win). A walk that meets a row of the same label on the
 * same lane stops there: that row's own walk records the same labels above it.
 */
/** Rows before `protectBefore` keep their maps; those it labels are listed in `touched`. */
function backwardPass(rows: readonly HistoryRow[], state: BranchLabelState, from: number, to: number, protectBefore: number, touched?: Set<number>) {
  const { exact, rowLabels, laneLabels } = state;
  for (let r = to - 1; r >= from; r -= 1) {
    const label = rowLabels[r];
    const start = rows[r];
    if (label === undefined || start.kind) continue;
    let lane = start.lane;
    for (let i = r - 1; i >= 0; i -= 1) {
      const row = rows[i];
      if (row.kind) continue;
      const map = laneLabels[i];
      const write = (l: number) => {
        if (i >= protectBefore) map.set(l, label);
        else if (map.get(l) === undefined) {
          laneLabels[i] = new Map(laneLabels[i]).set(l, label);
          touched?.add(i);
        }
      };
      if (row.dottedPassingLanes?.includes(lane) && row.passingLanes.includes(lane + 1)) {
        lane += 1;
        write(lane);
        continue;
      }
      if (!touches(row, lane)) break;
      if (row.lane === start.lane && exact[i] !== undefined) break;
      const recorded = map.get(lane);
      if (trunkBranchLabelRank(recorded) !== null) break;
      if (recorded === label && lane === start.lane && row.lane === lane && rowLabels[i] === label) break;
      if (recorded !== label) write(lane);
    }
  }
}

/** A node without a label of its own takes what the backward pass left on its lane. */
function fillRowLabels(rows: readonly HistoryRow[], state: BranchLabelState, candidates: Iterable<number>, changed?: number[]) {
  for (const i of candidates) {
    if (state.rowLabels[i] !== undefined || rows[i].kind) continue;
    const label = state.laneLabels[i].get(rows[i].lane);
    if (label !== undefined) {
      state.rowLabels[i] = label;
      changed?.push(i);
    }
  }
}

/** Synthetic rows are passed through: they neither take nor drop a lane's label. */
export function buildBranchLabels(rows: readonly HistoryRow[]): BranchLabelState {
  const n = rows.length;
  const state: BranchLabelState = {
    rowLabels: new Array<string | undefined>(n),
    laneLabels: new Array<Map<number, string>>(n),
    exact: rows.map((row) => (row.kind ? undefined : preferredBranchLabel(row))),
    carriedIntoLast: new Map(),
    lastLine: new Map(),
  };
  forwardPass(rows, state, 0, new Map());
  backwardPass(rows, state, 0, n, 0);
  fillRowLabels(rows, state, rows.keys());
  return state;
}

/**
 * Labels after commit rows were appended to `previous.rows` (whose last row is a commit row).
 * Returns the new state and the earlier rows whose own label changed.
 */
export function extendBranchLabels(
  previous: BranchLabelState,
  previousCount: number,
  rows: readonly HistoryRow[],
): { state: BranchLabelState; changed: number[] } {
  const last = previousCount - 1;
  const state: BranchLabelState = {
    rowLabels: previous.rowLabels.slice(),
    laneLabels: previous.laneLabels.slice(),
    exact: previous.exact.slice(),
    carriedIntoLast: previous.carriedIntoLast,
    lastLine: previous.lastLine,
  };
  for (let i = previousCount; i < rows.length; i += 1) state.exact[i] = rows[i].kind ? undefined : preferredBranchLabel(rows[i]);
  // The old last row now has a next row: redo its look-ahead and what it carries on.
  const line = new Map(previous.lastLine);
  lookAhead(rows, state.exact, last, line);
  const merged = new Map(previous.laneLabels[last]);
  line.forEach((label, lane) => {
    if (previous.lastLine.get(lane) !== label) merged.set(lane, label);
  });
  state.laneLabels[last] = merged;
  const carried = carryOn(rows[last], state.exact[last], state.rowLabels[last], line);
  forwardPass(rows, state, previousCount, carried);
  // Only the old last row and the earlier rows the backward pass labelled can gain a label.
  const touched = new Set<number>([last]);
  backwardPass(rows, state, previousCount, rows.length, previousCount, touched);
  const changed: number[] = [];
  fillRowLabels(rows, state, [...touched].sort((a, b) => a - b), changed);
  fillRowLabels(rows, state, Array.from({ length: rows.length - previousCount }, (_, k) => previousCount + k));
  return { state, changed };
}

export const labelKey = (row: number, lane: number): string => `${row}:${lane}`;

/** The labels of every (row, lane) pair, keyed "row:lane". */
export function buildBranchLabelByLaneByRow(rows: readonly HistoryRow[]): Map<string, string> {
  const { laneLabels } = buildBranchLabels(rows);
  const out = new Map<string, string>();
  laneLabels.forEach((map, row) => map.forEach((label, lane) => out.set(labelKey(row, lane), label)));
  return out;
}

export function buildBranchLabelByRowId(rows: readonly HistoryRow[]): Map<string, string> {
  const { rowLabels } = buildBranchLabels(rows);
  const out = new Map<string, string>();
  rowLabels.forEach((label, i) => {
    if (label !== undefined) out.set(rows[i].id, label);
  });
  return out;
}
