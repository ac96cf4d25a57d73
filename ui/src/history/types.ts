// The history records as the backend writes them (query_commit_history and friends).
import type { RepositorySnapshot } from "../repository/types";

export type ReferenceKind = "branch" | "remote" | "tag";

export interface CommitReference {
  kind: ReferenceKind;
  name: string;
  local: boolean;
  remoteNames: string[];
  upstream: string | null;
  ahead: number;
  behind: number;
}

export interface HistoryCommit {
  id: string;
  shortId: string;
  subject: string;
  body: string;
  authorName: string;
  authorEmail: string;
  /** Seconds since 1970-01-01 UTC. */
  authoredAt: number;
  /** Full parent ids, first parent first; empty for a root commit. */
  parents: string[];
  references: CommitReference[];
  lane: number;
  /** One lane per parent, in the order of `parents`. */
  parentLanes: number[];
  /** Other lanes occupied at this row, ascending. */
  passingLanes: number[];
  laneCount: number;
  additions: number;
  deletions: number;
}

export interface CommitHistoryPage {
  contractVersion: number;
  generation: number;
  repository: RepositorySnapshot;
  /** Newest first, in the walk's order. */
  commits: HistoryCommit[];
  /** Opaque cursor text for the next page; null when the history is complete. */
  nextCursor: string | null;
}

export interface CommitSearchResult {
  contractVersion: number;
  generation: number;
  repository: RepositorySnapshot;
  matches: string[];
}

/** One stash as the stash commands list it. */
export type { StashEntry } from "../ipc";
