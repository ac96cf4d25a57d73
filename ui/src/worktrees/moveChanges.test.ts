import { describe, expect, it } from "vitest";
import type { ActionDialogs, ActionHost } from "../actions/actionFrame";
import type { RepositorySnapshot, WorktreeRecord } from "../repository/types";
import { moveChangesQuestion, moveChangesToWorktree, moveDestinations, type MoveDestination } from "./moveChanges";

const worktree = (path: string, extra: Partial<WorktreeRecord> = {}): WorktreeRecord => ({ path, name: path.split("/").pop() ?? path, branch: "b", ...extra });

function harness(answer: boolean, failure: string | null = null) {
  const shown = { path: "/w/app" } as RepositorySnapshot;
  const log: string[] = [];
  const host: ActionHost = {
    repository: () => shown,
    pending: () => false,
    setPending: (pending) => log.push(`pending ${pending}`),
    clearFeedback: () => undefined,
    setError: (text) => log.push(`error ${text}`),
    setMessage: (text) => log.push(`message ${text}`),
    applyRepository: () => log.push("applied"),
    markChanged: () => log.push("changed"),
    select: () => log.push("selected"),
    refreshWorkingTree: () => log.push("refreshed"),
    refreshOperationLog: async () => undefined,
    reread: async () => shown,
  };
  const dialogs: ActionDialogs = {
    confirm: async (text) => {
      log.push(`asked ${text}`);
      return answer;
    },
    notice: async () => undefined,
    prompt: async () => null,
    choose: async () => null,
  };
  const moveWorktreeChanges = async (args: { path: string; destination: string }) => {
    log.push(`moved ${args.path} -> ${args.destination}`);
    if (failure) throw failure;
    return null;
  };
  return { log, deps: { host, dialogs, moveWorktreeChanges } };
}

describe("moving uncommitted changes to another worktree", () => {
  const destination: MoveDestination = { name: "app_feature", path: "/w/app_feature", unavailable: false };

  it("offers every worktree but the shown one and the bare entry", () => {
    const listed = [worktree("/w/app"), worktree("/w/app_feature"), worktree("/w/old", { stale: true }), worktree("/w/app.git", { bare: true })];
    expect(moveDestinations(listed, "\\w\\app")).toEqual([
      { name: "app_feature", path: "/w/app_feature", unavailable: false },
      { name: "old", path: "/w/old", unavailable: true },
    ]);
  });

  it("asks, moves from the shown worktree, reads it again and says where the changes went", async () => {
    const { log, deps } = harness(true);
    await moveChangesToWorktree(deps, destination);
    expect(log).toEqual([
      "pending true",
      `asked ${moveChangesQuestion(destination)}`,
      "moved /w/app -> /w/app_feature",
      "applied",
      "changed",
      "refreshed",
      "message Moved uncommitted changes to app_feature.",
      "pending false",
    ]);
  });

  it("moves nothing when the user cancels or the worktree is unavailable", async () => {
    const cancelled = harness(false);
    await moveChangesToWorktree(cancelled.deps, destination);
    expect(cancelled.log.some((line) => line.startsWith("moved"))).toBe(false);
    const stale = harness(true);
    await moveChangesToWorktree(stale.deps, { ...destination, unavailable: true });
    expect(stale.log).toEqual(["pending true", "pending false"]);
  });

  it("shows the backend's refusal unchanged and reads the repository again", async () => {
    const { log, deps } = harness(true, "destination worktree has uncommitted changes");
    await moveChangesToWorktree(deps, destination);
    expect(log).toContain("error destination worktree has uncommitted changes");
    expect(log.filter((line) => line === "applied")).toHaveLength(1);
  });
});
