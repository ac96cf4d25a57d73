// Small hand-built history pages for the graph tables.
import type { CommitReference, HistoryCommit } from "../types";

export function ref(kind: CommitReference["kind"], name: string, extra: Partial<CommitReference> = {}): CommitReference {
  return { kind, name, local: kind !== "remote", remoteNames: [], upstream: null, ahead: 0, behind: 0, ...extra };
}

export interface CommitSpec {
  id: string;
  lane?: number;
  parents?: string[];
  parentLanes?: number[];
  passing?: number[];
  refs?: CommitReference[];
  author?: string;
  subject?: string;
}

export function commit(spec: CommitSpec): HistoryCommit {
  const lane = spec.lane ?? 0;
  const parents = spec.parents ?? [];
  const parentLanes = spec.parentLanes ?? parents.map(() => lane);
  const passing = spec.passing ?? [];
  const subject = spec.subject ?? `subject ${spec.id}`;
  return {
    id: spec.id,
    shortId: spec.id.slice(0, 7),
    subject,
    body: `${subject}\n`,
    authorName: spec.author ?? "Ada Lovelace",
    authorEmail: "ada@example.com",
    authoredAt: 1_700_000_000,
    parents,
    references: spec.refs ?? [],
    lane,
    parentLanes,
    passingLanes: passing,
    laneCount: Math.max(lane, ...parentLanes, ...passing, 0) + 1,
    additions: 1,
    deletions: 0,
  };
}

/** A straight line of commits on lane 0, newest first: ids c0 … c{n-1}. */
export function linear(n: number, refsOnFirst: CommitReference[] = []): HistoryCommit[] {
  return Array.from({ length: n }, (_, i) =>
    commit({ id: `c${i}`, parents: i + 1 < n ? [`c${i + 1}`] : [], refs: i === 0 ? refsOnFirst : [] }),
  );
}

/**
 * main: m0 (merge of m1 and f0) → m1 → m2; feature: f0 → m2 (forks off main).
 * Rows: m0 (lane 0), f0 (lane 1), m1 (lane 0), m2 (lane 0).
 */
export function mergedFeature(): HistoryCommit[] {
  return [
    commit({ id: "m0", parents: ["m1", "f0"], parentLanes: [0, 1], refs: [ref("branch", "main")] }),
    commit({ id: "f0", lane: 1, parents: ["m2"], parentLanes: [1], passing: [0], refs: [ref("branch", "feature")] }),
    commit({ id: "m1", parents: ["m2"], parentLanes: [0], passing: [1] }),
    commit({ id: "m2", parents: [] }),
  ];
}

/**
 * `topics` topic branches that fork from one base and run side by side, merged into main one
 * after another: the merges m{topics} … m1 on lane 0, then the topic commits t{topics} … t1 on
 * lanes topics … 1, then the base. The widest row uses topics + 1 lanes.
 */
export function parallelTopics(topics: number): HistoryCommit[] {
  const range = (from: number, to: number) => Array.from({ length: Math.max(0, to - from + 1) }, (_, i) => from + i);
  const merges = range(1, topics)
    .reverse()
    .map((j) =>
      commit({ id: `m${j}`, parents: [j === 1 ? "base" : `m${j - 1}`, `t${j}`], parentLanes: [0, j], passing: range(j + 1, topics), author: "Grace Hopper" }),
    );
  const tips = range(1, topics)
    .reverse()
    .map((i) => commit({ id: `t${i}`, lane: i, parents: ["base"], parentLanes: [0], passing: [0, ...range(1, i - 1)], refs: [ref("branch", `topic-${i}`)] }));
  return [...merges, ...tips, commit({ id: "base", parents: [] })];
}
