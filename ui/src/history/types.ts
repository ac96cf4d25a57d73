// The history records as the backend writes them (query_commit_history and friends).
export type {
  CommitHistoryPage,
  CommitReference,
  CommitSearchResult,
  HistoryCommit,
  ReferenceKind,
} from "../ipc/generated/commandResults";

/** One stash as the stash commands list it. */
export type { StashEntry } from "../ipc";
