// Everything derived once per row list: rows, labels, edges, and the row index of every id.
// Appending a page extends the previous model instead of walking every loaded commit again.
import { buildBranchLabels, extendBranchLabels, type BranchLabelState } from "./branchLabels";
import { composeHistoryRows, presentCommitCached, type ComposeInput } from "./composeRows";
import { labelColor } from "./graphColors";
import { buildGraphEdges, extendGraphEdges, type GraphEdges } from "./graphEdges";
import type { HistoryRow } from "./historyRow";
import { pinnedLaneBoundary } from "./laneProjection";
import { RowIndex } from "./rowIndex";

export interface GraphModel {
  rows: HistoryRow[];
  labels: BranchLabelState;
  edges: GraphEdges;
  indexById: RowIndex;
  boundary: number;
  maxLaneCount: number;
  /** What the model was built from, to recognise an appended page. */
  input: ComposeInput;
}

function finish(input: ComposeInput, rows: HistoryRow[], labels: BranchLabelState, edges: GraphEdges, indexById: RowIndex, maxLaneCount: number): GraphModel {
  return { rows, labels, edges, indexById, boundary: pinnedLaneBoundary(rows, input.pinnedBranches.length), maxLaneCount, input };
}

export function buildGraphModel(input: ComposeInput): GraphModel {
  const rows = composeHistoryRows(input);
  const labels = buildBranchLabels(rows);
  const indexById = RowIndex.of(rows);
  const maxLaneCount = rows.reduce((most, row) => Math.max(most, row.laneCount), 1);
  const edges = buildGraphEdges(rows, labels.rowLabels, indexById);
  return finish(input, rows, labels, edges, indexById, maxLaneCount);
}

/**
 * True when `input` only adds commits after those of `previous` and nothing else changed that
 * could move earlier rows: no pinned lanes, no uncommitted-changes corridor, and every stash
 * already beside its loaded base.
 */
function appendsTo(previous: GraphModel, input: ComposeInput): boolean {
  const before = previous.input;
  const n = before.commits.length;
  if (n === 0 || input.commits.length <= n) return false;
  if (
    input.headId !== before.headId ||
    input.pinnedBranches !== before.pinnedBranches ||
    input.stashes !== before.stashes ||
    input.workingTree !== before.workingTree ||
    input.optimisticCommit !== before.optimisticCommit
  ) {
    return false;
  }
  if (input.pinnedBranches.length > 0) return false;
  for (const probe of [0, n >> 1, n - 1]) if (input.commits[probe] !== before.commits[probe]) return false;
  const head = input.optimisticCommit ? input.optimisticCommit.parentId : input.headId;
  const dirty = (input.workingTree?.changeCount ?? 0) > 0;
  if (dirty) {
    const h = head === null ? undefined : previous.indexById.get(head);
    if (h === undefined) return false;
    if (previous.rows.slice(0, h).some((row) => !row.kind)) return false;
  }
  for (const stash of input.stashes) {
    const base = stash.graphBaseCommit ?? stash.baseCommit;
    if (base !== null && !previous.indexById.has(base)) return false;
  }
  const last = previous.rows[previous.rows.length - 1];
  return last !== undefined && !last.kind;
}

/** The model for `input`, reusing `previous` when the input only appended commits. */
export function nextGraphModel(previous: GraphModel | null, input: ComposeInput): GraphModel {
  if (previous === null || !appendsTo(previous, input)) return buildGraphModel(input);
  const first = previous.rows.length;
  const rows = previous.rows.slice();
  let maxLaneCount = previous.maxLaneCount;
  for (let c = previous.input.commits.length; c < input.commits.length; c += 1) {
    const row = presentCommitCached(input.commits[c]);
    rows.push(row);
    maxLaneCount = Math.max(maxLaneCount, row.laneCount);
  }
  const indexById = previous.indexById.extended(rows);
  const { state: labels, changed } = extendBranchLabels(previous.labels, first, rows);
  const recolour = (i: number) => {
    const color = labelColor(labels.rowLabels[i], rows[i].lane);
    if (color !== rows[i].color) rows[i] = { ...rows[i], color };
  };
  for (let i = first; i < rows.length; i += 1) recolour(i);
  changed.forEach(recolour);
  const edges = extendGraphEdges(previous.edges, rows, labels.rowLabels, indexById, first);
  return finish(input, rows, labels, edges, indexById, maxLaneCount);
}

/** The local branch HEAD's row carries, if any. */
export function headBranchOf(model: GraphModel, headId: string | null): string | null {
  const index = headId ? model.indexById.get(headId) : undefined;
  const row = index !== undefined ? model.rows[index] : undefined;
  return row?.refs.find((r) => r.kind === "branch" && r.local)?.name ?? null;
}
