// Pinned branches take the leftmost lanes: pinned branch i owns lane i, every other lane moves
// right by the number of pinned branches.
import type { HistoryRow } from "./historyRow";

interface PinnedBranchInfo {
  lane: number | null;
  upstream: string | null;
}

function pinnedBranchInfo(rows: readonly HistoryRow[], pinned: readonly string[]): Map<string, PinnedBranchInfo> {
  const info = new Map<string, PinnedBranchInfo>();
  const wanted = new Set(pinned);
  for (const row of rows) {
    for (const ref of row.refs) {
      if (ref.kind !== "branch" || ref.local === false || !wanted.has(ref.name) || info.has(ref.name)) continue;
      info.set(ref.name, { lane: row.lane, upstream: ref.upstream });
    }
  }
  return info;
}

/** The pinned branch a commit belongs to by its own references, if any. */
export function preferredPinnedBranchLabel(
  row: HistoryRow,
  pinned: readonly string[],
  info: ReadonlyMap<string, PinnedBranchInfo>,
): string | undefined {
  const pinnedSet = new Set(pinned);
  const local = row.refs.find((r) => r.kind === "branch" && r.local !== false && pinnedSet.has(r.name));
  if (local) return local.name;
  for (const ref of row.refs) {
    if (ref.kind !== "remote") continue;
    for (const remote of ref.remoteNames) {
      const full = `${remote}/${ref.name}`;
      for (const name of pinned) if (info.get(name)?.upstream === full) return name;
    }
  }
  for (const ref of row.refs) {
    if (ref.kind !== "remote" || !pinnedSet.has(ref.name)) continue;
    const known = info.get(ref.name);
    if (known?.upstream) continue;
    if (known === undefined || known.lane === null || row.parentLanes.includes(known.lane)) return ref.name;
  }
  return undefined;
}

function sortedUnique(lanes: Iterable<number>): number[] {
  return Array.from(new Set(lanes)).sort((a, b) => a - b);
}

export function laneCountOf(row: Pick<HistoryRow, "lane" | "parentLanes" | "passingLanes" | "dottedPassingLanes">): number {
  let max = row.lane;
  for (const l of row.parentLanes) max = Math.max(max, l);
  for (const l of row.passingLanes) max = Math.max(max, l);
  for (const l of row.dottedPassingLanes ?? []) max = Math.max(max, l);
  return max + 1;
}

export function applyPinnedBranchLanes(rows: readonly HistoryRow[], pinned: readonly string[]): HistoryRow[] {
  if (pinned.length === 0) return rows as HistoryRow[];
  const info = pinnedBranchInfo(rows, pinned);
  const pinnedIndex = new Map(pinned.map((name, i) => [name, i] as const));
  const labels = rows.map((row) => preferredPinnedBranchLabel(row, pinned, info));
  const indexById = new Map(rows.map((row, i) => [row.id, i] as const));

  // Side edges into a pinned commit ride in that commit's pinned lane all the way down.
  const forced = new Array<Map<number, number> | undefined>(rows.length);
  rows.forEach((row, i) => {
    for (let k = 1; k < row.parents.length; k += 1) {
      const p = indexById.get(row.parents[k]);
      if (p === undefined || p <= i) continue;
      const label = labels[p];
      if (label === undefined) continue;
      const target = pinnedIndex.get(label)!;
      for (let j = i; j <= p; j += 1) (forced[j] ??= new Map()).set(row.parentLanes[k], target);
    }
  });

  const out: HistoryRow[] = [];
  let carried = new Map<number, string>();
  rows.forEach((row, i) => {
    const label = labels[i] ?? carried.get(row.lane);
    const rowLabels = new Map(carried);
    const firstParentLane = row.parentLanes[0];
    if (label !== undefined) {
      rowLabels.set(row.lane, label);
      if (firstParentLane !== undefined) rowLabels.set(firstParentLane, label);
    }
    const map = (lane: number): number => {
      const side = forced[i]?.get(lane);
      if (side !== undefined) return side;
      const owner = rowLabels.get(lane);
      if (owner !== undefined) return pinnedIndex.get(owner)!;
      return lane + pinned.length;
    };
    const mapped: HistoryRow = {
      ...row,
      lane: map(row.lane),
      parentLanes: row.parentLanes.map(map),
      passingLanes: sortedUnique(row.passingLanes.map(map)),
      pinnedLaneLabel: label,
    };
    if (row.dottedPassingLanes) mapped.dottedPassingLanes = sortedUnique(row.dottedPassingLanes.map(map));
    if (label === undefined) delete mapped.pinnedLaneLabel;
    mapped.laneCount = laneCountOf(mapped);
    out.push(mapped);

    const next = new Map<number, string>();
    for (const lane of row.passingLanes) {
      const owner = rowLabels.get(lane);
      if (owner !== undefined) next.set(lane, owner);
    }
    if (firstParentLane !== undefined) {
      const owner = label ?? rowLabels.get(firstParentLane);
      if (owner !== undefined) next.set(firstParentLane, owner);
    }
    carried = next;
  });
  return out;
}
