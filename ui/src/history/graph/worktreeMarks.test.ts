import { describe, expect, it } from "vitest";
import type { WorktreeRecord } from "../../repository/types";
import { worktreeMarksOf, worktreesOfReference } from "./worktreeMarks";

const worktree = (path: string, branch: string | null, extra: Partial<WorktreeRecord> = {}): WorktreeRecord => ({
  path,
  name: path.split("/").pop() ?? path,
  branch,
  ...extra,
});

describe("worktree marks", () => {
  const listed = [
    worktree("/r/main", "main"),
    worktree("/r/feature", "feature"),
    worktree("/r/old", "old", { stale: true, prunable: true }),
    worktree("/r/detached", null),
    worktree("/r/bare.git", "main", { bare: true }),
  ];

  it("marks branches of the other worktrees, not the shown one, a detached one or the bare entry", () => {
    const marks = worktreeMarksOf(listed, "/r/main");
    expect([...marks.keys()]).toEqual(["feature", "old"]);
    expect(marks.get("old")).toEqual([{ name: "old", path: "/r/old", unavailable: true }]);
    expect(marks.get("feature")).toEqual([{ name: "feature", path: "/r/feature", unavailable: false }]);
  });

  it("marks the shown worktree's branch from another worktree, whatever the separator", () => {
    expect(worktreeMarksOf(listed, "\\r\\feature").has("feature")).toBe(false);
    expect(worktreeMarksOf(listed, "/r/feature").get("main")?.[0].path).toBe("/r/main");
  });

  const cases: [string, string, boolean, number][] = [
    ["a local branch", "branch", true, 1],
    ["a branch known only on a remote", "branch", false, 0],
    ["a remote reference", "remote", false, 0],
    ["a tag of the same name", "tag", true, 0],
  ];
  it.each(cases)("the badge of %s", (_, kind, local, count) => {
    expect(worktreesOfReference(worktreeMarksOf(listed, "/r/main"), kind, "feature", local)).toHaveLength(count);
  });
});
