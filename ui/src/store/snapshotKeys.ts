// Keys that tell whether a repository snapshot changed in a way the views care about.
import type { RepositorySnapshot } from "../repository/types";

export function headStateKey(snapshot: RepositorySnapshot): string {
  const head = snapshot.head;
  switch (head.kind) {
    case "branch":
      return `branch:${head.name}:${head.commit ?? ""}`;
    case "detached":
      return `detached:${head.commit}`;
    case "unborn":
      return `unborn:${head.name}`;
  }
}

export function snapshotKey(snapshot: RepositorySnapshot): string {
  return JSON.stringify([
    snapshot.path,
    snapshot.worktreePath ?? null,
    snapshot.gitDirectory ?? null,
    snapshot.gitCommonDirectory ?? null,
    snapshot.head,
    snapshot.branches,
    snapshot.tags,
    snapshot.isBare,
    snapshot.repositoryState,
    snapshot.remotes,
  ]);
}

// An opened repository that the user must confirm before it opens: a fresh `git init`.
export function isEmptyRepository(snapshot: RepositorySnapshot): boolean {
  return !snapshot.isBare && snapshot.head.kind === "unborn" && snapshot.branches === 0 && snapshot.tags === 0;
}
