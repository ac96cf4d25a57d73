// A repository snapshot for tests: a clean, non-bare repository on "main" named after its folder.
import type { RepositorySnapshot } from "./types";

export const repositorySnapshot = (path: string, over: Partial<RepositorySnapshot> = {}): RepositorySnapshot => ({
  name: path.slice(path.lastIndexOf("/") + 1),
  path,
  worktreePath: path,
  gitDirectory: `${path}/.git`,
  gitCommonDirectory: `${path}/.git`,
  head: { kind: "branch", name: "main", commit: "1".repeat(40) },
  branches: 1,
  tags: 0,
  isBare: false,
  repositoryState: "clean",
  remotes: [],
  ...over,
});
