import { describe, expect, it } from "vitest";
import type { RepositorySnapshot, WorktreeRecord } from "../repository/types";
import { repositorySnapshot } from "../repository/snapshotFixture.testSupport";
import { mergeBackTarget } from "./mergeBack";

const MAIN: WorktreeRecord = { path: "/p/app", name: "app", branch: "main" };
const linked = (branch: string, over: Partial<RepositorySnapshot> = {}) =>
  repositorySnapshot("/p/app_topic", { head: { kind: "branch", name: branch, commit: "2".repeat(40) }, ...over });

describe("merge back target", () => {
  it.each<[string, RepositorySnapshot, WorktreeRecord[], string | null]>([
    ["the recorded source", linked("topic"), [MAIN, { path: "/p/app_topic", name: "app_topic", branch: "topic", sourceBranch: "main" }], "main"],
    ["the name after worktree/ when nothing is recorded", linked("worktree/main"), [MAIN, { path: "/p/app_topic", name: "app_topic", branch: "worktree/main" }], "main"],
    ["nothing when the source is checked out nowhere", linked("topic"), [{ path: "/p/app_topic", name: "app_topic", branch: "topic", sourceBranch: "develop" }], null],
    ["nothing when the source's worktree is stale", linked("topic"), [{ ...MAIN, stale: true }, { path: "/p/app_topic", name: "app_topic", branch: "topic", sourceBranch: "main" }], null],
    ["nothing on a detached HEAD", linked("x", { head: { kind: "detached", commit: "3".repeat(40) } }), [MAIN], null],
    ["nothing for a plain branch", linked("topic"), [MAIN, { path: "/p/app_topic", name: "app_topic", branch: "topic" }], null],
  ])("%s", (_, repository, worktrees, source) => {
    const target = mergeBackTarget(repository, worktrees);
    expect(target?.source ?? null).toBe(source);
    if (target) expect(target).toMatchObject({ worktreeBranch: repository.head.kind === "branch" ? repository.head.name : "", sourceWorktree: { path: "/p/app" } });
  });
});
