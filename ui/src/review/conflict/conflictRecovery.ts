// What the recovery pane and the conflict view derive from the planned resolutions of an
// operation in progress: which paths still need resolution, which are ready to stage, which
// are resolved but not yet written, their planned statistics and the planned result's rows.
import { isUnder } from "../draftBuckets";
import { conflictRows, contentLines, type ConflictResolutionState, type ConflictResolutionStatus, type LineOrigin, type PlannedBlock } from "./conflictPlan";

/** The paths of one operation's recovery, kept until the operation changes or ends. */
export interface ResolutionSets {
  /** Every path the recovery plan ever listed as conflicted. */
  known: ReadonlySet<string>;
  /** Planned, not yet written. */
  resolved: ReadonlySet<string>;
  /** Resolved paths the user took back. */
  reopened: ReadonlySet<string>;
}

/** An operation is its state and first listed commit in one repository. */
export const operationIdentity = (repositoryPath: string, state: string, commits: readonly { id: string }[]): string =>
  `${repositoryPath}\u0000${state}\u0000${commits[0]?.id ?? "no-current-commit"}`;

const byPath = (paths: Iterable<string>): string[] => [...new Set(paths)].sort();

/** Resolved paths not reopened, and staged paths the operation once listed as conflicted. */
export function visibleResolvedPaths(sets: ResolutionSets, stagedPaths: readonly string[]): string[] {
  const shown = [...sets.resolved, ...stagedPaths.filter((path) => sets.known.has(path))];
  return byPath(shown.filter((path) => !sets.reopened.has(path)));
}

/** The plan's conflicted paths without the resolved ones, with the reopened ones. */
export function visibleUnresolvedPaths(sets: ResolutionSets, planConflicted: readonly string[]): string[] {
  return byPath([...planConflicted.filter((path) => !sets.resolved.has(path)), ...sets.reopened]);
}

export interface PaneLists {
  needsResolution: string[];
  readyToStage: string[];
  /** Written or planned: the staged entries and the planned resolutions. */
  staged: string[];
  planned: ReadonlySet<string>;
}

export function paneLists(
  sets: ResolutionSets,
  planConflicted: readonly string[],
  stagedPaths: readonly string[],
  lastStatus: (path: string) => ConflictResolutionStatus | undefined,
): PaneLists {
  const unresolved = visibleUnresolvedPaths(sets, planConflicted);
  const ready = unresolved.filter((path) => lastStatus(path) === "readyToStage");
  const resolved = visibleResolvedPaths(sets, stagedPaths);
  const unresolvedSet = new Set(unresolved);
  const planned = new Set(resolved.filter((path) => !unresolvedSet.has(path)));
  return {
    needsResolution: unresolved.filter((path) => !ready.includes(path)),
    readyToStage: ready,
    staged: byPath([...stagedPaths.filter((path) => !unresolvedSet.has(path)), ...planned]),
    planned,
  };
}

/**
 * The conflicted paths among those being staged: the plan's, the reopened, the known and the
 * open file when it is conflicted, where equal to or inside a path being staged.
 */
export function conflictedAmong(staging: readonly string[], sets: ResolutionSets, planConflicted: readonly string[], openConflicted: string | null): string[] {
  const candidates = [...planConflicted, ...sets.reopened, ...sets.known, ...(openConflicted === null ? [] : [openConflicted])];
  return byPath(candidates.filter((path) => staging.some((folder) => isUnder(path, folder))));
}

function commonSubsequenceLength(left: readonly string[], right: readonly string[]): number {
  let previous = new Array<number>(right.length + 1).fill(0);
  for (const line of left) {
    const next = new Array<number>(right.length + 1).fill(0);
    for (let at = 0; at < right.length; at += 1) next[at + 1] = line === right[at] ? previous[at] + 1 : Math.max(previous[at + 1], next[at]);
    previous = next;
  }
  return previous[right.length];
}

/** Over a file's conflicts: result lines not kept from the current side, and current lines dropped. */
export function plannedStatistics(state: ConflictResolutionState, blocks: ReadonlyMap<number, PlannedBlock>): { additions: number; deletions: number } {
  let additions = 0;
  let deletions = 0;
  for (const region of state.conflicts) {
    const current = contentLines(region.current);
    const planned = blocks.get(region.index);
    const result = planned ? contentLines(planned.content) : current;
    const kept = commonSubsequenceLength(current, result);
    additions += result.length - kept;
    deletions += current.length - kept;
  }
  return { additions, deletions };
}

/** How a planned line is drawn: the current side as the base it resolves from. */
export type PlannedTone = "base" | "incoming" | "edited";
const toneOf = (origin: LineOrigin): PlannedTone => (origin === "current" ? "base" : origin);

export interface Annotation {
  content: string;
  tone: LineOrigin;
}

/** The content and tone of every result line of a file's blocks, in order. */
export const resolvedAnnotations = (blocks: readonly PlannedBlock[]): Annotation[] =>
  blocks.flatMap((block) => contentLines(block.content).map((content, index) => ({ content, tone: block.lineTones[index] ?? "edited" })));

export type PlannedRow = { kind: "context"; line: number; text: string } | { kind: "planned"; line: number; text: string; tone: PlannedTone } | { kind: "gap" };

/**
 * The planned result of a file: the lines between conflicts and each block's planned lines (the
 * current side where none was planned), numbered as the written file will be; in hunk mode only
 * the context within 5 lines of a planned block, in runs.
 */
export function plannedResultRows(state: ConflictResolutionState, blocks: ReadonlyMap<number, PlannedBlock>, hunkMode: boolean): PlannedRow[] {
  const rows: PlannedRow[] = [];
  // Where each block starts and ends in the written file; a block planned empty still keeps
  // the context around where it stood.
  const spans: [number, number][] = [];
  let line = 1;
  for (const row of conflictRows(state, false)) {
    if (row.kind === "context") rows.push({ kind: "context", line: line++, text: row.text });
    else if (row.kind === "block") {
      const block = blocks.get(row.region.index);
      const lines = block ? contentLines(block.content) : contentLines(row.region.current);
      spans.push([line, line + Math.max(lines.length, 1) - 1]);
      lines.forEach((text, index) => rows.push({ kind: "planned", line: line++, text, tone: toneOf(block?.lineTones[index] ?? "current") }));
    }
  }
  if (!hunkMode) return rows;
  const near = (at: number) => spans.some(([first, last]) => at >= first - 5 && at <= last + 5);
  const kept: PlannedRow[] = [];
  for (const row of rows) {
    if (row.kind !== "context" || near(row.line)) kept.push(row);
    else if (kept[kept.length - 1]?.kind !== "gap") kept.push({ kind: "gap" });
  }
  return kept;
}
