import { describe, expect, it } from "vitest";
import { stageWorkingTreePaths } from "../ipc";
import { resetMutationQueue } from "../ipc/client";
import { deferred, installTestTransport, settle, type Deferred } from "../ipc/testTransport";
import { setTransport } from "../ipc/transport";
import { installMemoryStorage } from "../preferences/memoryStorage";
import { WorkingTreeRefresher } from "../refresh/workingTreeRefresh";
import type { WorkingTreeStatus } from "../ipc/generated/commandResults";
import { repositorySnapshot } from "../repository/snapshotFixture.testSupport";
import { statusReply } from "../repository/statusEntryFixture.testSupport";
import { createWorkspaceStore } from "../store/workspaceStore";
import { confirmedStaging } from "./optimisticStaging";
import { entry, ignored, staged, untracked } from "./reviewFixtures.testSupport";

const flags = (entries: ReturnType<typeof confirmedStaging>) =>
  entries.map((e) => [e.path, e.staged, e.unstaged, e.untracked, e.stagedAdditions ?? null, e.unstagedAdditions ?? null]);

describe("optimistic staging", () => {
  const entries = [entry("src/a.ts", { unstagedAdditions: 5 }), entry("srcx/c.ts"), untracked("src/new.ts"), ignored("src/build.log"), staged("lib/ready.ts")];

  it("marks a folder's entries staged, and not a folder that only begins alike", () => {
    expect(flags(confirmedStaging(entries, ["src"], true))).toEqual([
      ["src/a.ts", true, false, false, 5, null],
      ["srcx/c.ts", false, true, false, null, 1],
      ["src/new.ts", true, false, false, 3, null],
      ["src/build.log", false, false, false, null, 1],
      ["lib/ready.ts", true, false, false, 2, null],
    ]);
  });

  it("marks 5,000 files named one by one, as unstaging a whole side does", () => {
    const many = Array.from({ length: 5000 }, (_, i) => staged(`dir${i % 50}/file${i}.ts`));
    const moved = confirmedStaging(many, many.map((e) => e.path), false);
    expect(moved.every((e) => e.unstaged && !e.staged)).toBe(true);
  });

  it("marks every entry but the ignored ones when no paths are given", () => {
    expect(confirmedStaging(entries, null, true).map((e) => e.staged)).toEqual([true, true, true, false, true]);
  });

  it("keeps known staged counts when staging and takes the staged ones when unstaging", () => {
    const both = entry("both.ts", { staged: true, stagedAdditions: 7, stagedDeletions: 2, unstagedAdditions: 1, unstagedDeletions: 1 });
    expect(confirmedStaging([both], ["both.ts"], true)[0]).toMatchObject({ stagedAdditions: 7, stagedDeletions: 2, unstagedAdditions: null, unstagedDeletions: null });
    expect(confirmedStaging([staged("lib/ready.ts")], ["lib"], false)[0]).toMatchObject({
      staged: false,
      unstaged: true,
      untracked: false,
      unstagedAdditions: 2,
      unstagedDeletions: 1,
      stagedAdditions: null,
      stagedDeletions: null,
    });
  });

  it("leaves the untracked flag as it is when unstaging", () => {
    expect(confirmedStaging([untracked("n.ts")], ["n.ts"], false)[0]).toMatchObject({ untracked: true, unstaged: true, staged: false });
  });

  it("keeps the entries it does not touch as the same objects", () => {
    const out = confirmedStaging(entries, ["lib"], false);
    expect(out.slice(0, 4).every((e, index) => e === entries[index])).toBe(true);
  });
});

describe("optimistic staging in the working-tree refresh", () => {
  it("drops a status reply that was under way when the change was shown", async () => {
    installMemoryStorage();
    installTestTransport((command, args) =>
      command === "open_repository" ? { contractVersion: 1, currentRepository: repositorySnapshot(String(args.path)), recentRepositories: [] } : null,
    );
    const store = createWorkspaceStore();
    await store.openRepositoryPath("/w/r");
    const answers: Deferred<WorkingTreeStatus>[] = [];
    const refresher = new WorkingTreeRefresher(store, {
      pageHidden: () => false,
      query: () => {
        const answer = deferred<WorkingTreeStatus>();
        answers.push(answer);
        return answer.promise;
      },
    });
    refresher.setRepository(store.getState().activeRepository);
    answers[0].resolve(statusReply(repositorySnapshot("/w/r"), [entry("a.ts")]));
    await settle();
    const underWay = refresher.refresh(false);
    refresher.replaceEntriesOptimistically((current) => confirmedStaging(current, ["a.ts"], true));
    answers[1].resolve(statusReply(repositorySnapshot("/w/r"), [entry("a.ts")]));
    await underWay;
    expect(refresher.getState().entries.map((e) => [e.path, e.staged])).toEqual([["a.ts", true]]);
    refresher.stop();
    setTransport(undefined);
  });

  it("shows a refusal of the backend as its own text, stages nothing and ends the pending state", async () => {
    installMemoryStorage();
    resetMutationQueue();
    const refusal = "command stage_working_tree_paths is not available in this build of Vellumark";
    const transport = installTestTransport((command, args) => {
      if (command === "open_repository") return { contractVersion: 1, currentRepository: repositorySnapshot(String(args.path)), recentRepositories: [] };
      if (command === "stage_working_tree_paths") throw refusal;
      return null;
    });
    const store = createWorkspaceStore();
    await store.openRepositoryPath("/w/r");
    const refresher = new WorkingTreeRefresher(store, { pageHidden: () => false, query: async () => statusReply(repositorySnapshot("/w/r"), [entry("a.ts")]) });
    refresher.setRepository(store.getState().activeRepository);
    await settle();
    const result = await refresher.runMutation(
      () => stageWorkingTreePaths({ path: "/w/r", paths: ["a.ts"] }),
      () => refresher.replaceEntriesOptimistically((current) => confirmedStaging(current, ["a.ts"], true)),
    );
    expect(result).toBeNull();
    expect(transport.calls.find((call) => call.command === "stage_working_tree_paths")?.args).toEqual({ path: "/w/r", paths: ["a.ts"] });
    const state = refresher.getState();
    expect([state.mutationError, state.mutationPending, state.entries.map((e) => [e.path, e.staged])]).toEqual([refusal, false, [["a.ts", false]]]);
    refresher.stop();
    setTransport(undefined);
  });

  it("reads the status again after a failing action, which may have done part of its work", async () => {
    installMemoryStorage();
    resetMutationQueue();
    installTestTransport((command, args) =>
      command === "open_repository" ? { contractVersion: 1, currentRepository: repositorySnapshot(String(args.path)), recentRepositories: [] } : null,
    );
    const store = createWorkspaceStore();
    await store.openRepositoryPath("/w/r");
    let listed = [entry("a.ts"), entry("b.ts")];
    const refresher = new WorkingTreeRefresher(store, { pageHidden: () => false, query: async () => statusReply(repositorySnapshot("/w/r"), listed) });
    refresher.setRepository(store.getState().activeRepository);
    await settle();
    const result = await refresher.runMutation(async () => {
      listed = [entry("b.ts")];
      throw "Git failed: selected file changed; review the discard again";
    });
    await settle();
    expect(result).toBeNull();
    const state = refresher.getState();
    expect([state.mutationError, state.entries.map((e) => e.path)]).toEqual(["Git failed: selected file changed; review the discard again", ["b.ts"]]);
    refresher.stop();
    setTransport(undefined);
  });
});
