import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { resetMutationQueue } from "../ipc/client";
import { backendFailure } from "../ipc/backendFailure.testSupport";
import { lockHeldText } from "../ipc/failurePresentation";
import type { GitFailure } from "../ipc/generated/commandResults";
import { deferred, installTestTransport, settle, type Deferred } from "../ipc/testTransport";
import { setTransport } from "../ipc/transport";
import type { WorkingTreeStatus } from "../ipc/generated/commandResults";
import type { RepositorySnapshot, WorkingTreeStatusEntry } from "../repository/types";
import { statusEntry, statusReply } from "../repository/statusEntryFixture.testSupport";
import { repositorySnapshot } from "../repository/snapshotFixture.testSupport";
import { installMemoryStorage } from "../preferences/memoryStorage";
import { createWorkspaceStore } from "../store/workspaceStore";
import { AutoFetcher } from "./autoFetch";
import { AUTH_PAUSE_NOTE } from "./fetchFailure";
import { PENDING_COUNTS_RETRY_MS, WorkingTreeRefresher } from "./workingTreeRefresh";

const repo = (path: string, over: Partial<RepositorySnapshot> = {}): RepositorySnapshot =>
  repositorySnapshot(path, { name: "r", remotes: [{ name: "origin", fetchUrl: "https://host.invalid/r.git", pushUrl: null }], ...over });
const entry = (path: string) => statusEntry(path);
/** The status reply for the open repository "/w/r" (or `path`). */
const listing = (entries: WorkingTreeStatusEntry[], path = "/w/r"): WorkingTreeStatus => statusReply(repo(path), entries);

let clock = 0;
beforeEach(() => {
  installMemoryStorage();
  resetMutationQueue();
  vi.useFakeTimers();
  clock = 0;
});
afterEach(() => {
  setTransport(undefined);
  vi.useRealTimers();
});

async function openStore(path = "/w/r", over: Partial<RepositorySnapshot> = {}) {
  installTestTransport((command, args) =>
    command === "open_repository" ? { contractVersion: 1, currentRepository: repo(String(args.path), over), recentRepositories: [] } : null,
  );
  const store = createWorkspaceStore();
  await store.openRepositoryPath(path);
  return store;
}

describe("working-tree refresh", () => {
  it.each<[string, unknown, string]>([
    [
      "a refusal as what to do",
      backendFailure("Git failed: a staged hunk cannot be staged again", "refused"),
      "A staged hunk cannot be staged again.",
    ],
    [
      "a held lock as another git at work",
      backendFailure("Git failed: fatal: Unable to create '/w/r/.git/index.lock': File exists.", "lockHeld", "gitFailed", "/w/r/.git/index.lock"),
      lockHeldText("/w/r/.git/index.lock"),
    ],
    ["any other failure as the backend wrote it", "Git failed: fatal: bad object", "Git failed: fatal: bad object"],
  ])("a working-tree action that fails shows %s", async (_, failure, shown) => {
    const store = await openStore();
    const refresher = new WorkingTreeRefresher(store, { pageHidden: () => false, query: async () => listing([entry("a.ts")]) });
    refresher.setRepository(store.getState().activeRepository);
    await settle();
    expect(await refresher.runMutation(() => Promise.reject(failure))).toBeNull();
    expect(refresher.getState()).toMatchObject({ mutationError: shown, mutationPending: false });
    refresher.stop();
  });

  it("reads at once, then every 10 s, and applies only the newest answer", async () => {
    const store = await openStore();
    const calls: { generation: number; share: boolean; answer: Deferred<WorkingTreeStatus> }[] = [];
    const refresher = new WorkingTreeRefresher(store, {
      now: () => clock,
      pageHidden: () => false,
      query: (_path, generation, share = false) => {
        const answer = deferred<WorkingTreeStatus>();
        calls.push({ generation, share, answer });
        return answer.promise;
      },
    });
    refresher.setRepository(store.getState().activeRepository);
    expect(calls).toHaveLength(1);
    expect(calls[0].share).toBe(false);
    expect(refresher.getState().loading).toBe(true);
    const second = refresher.refresh(false);
    calls[1].answer.resolve(listing([entry("new")]));
    calls[0].answer.resolve(listing([entry("old")]));
    await second;
    await settle();
    expect(refresher.getState().entries.map((e) => e.path)).toEqual(["new"]);
    expect(store.getState().dirtyPaths.has("/w/r")).toBe(true);
    clock = 10_000;
    vi.advanceTimersByTime(10_000);
    expect(calls).toHaveLength(3);
    expect(calls[2].share).toBe(true);
    refresher.stop();
  });

  it("asks again soon while line counts are pending, and stops once they are in", async () => {
    const store = await openStore();
    const shown = repo("/w/r");
    const answers = [
      statusReply(shown, [{ ...entry("a.ts"), unstagedAdditions: null }], 0, true),
      statusReply(shown, [{ ...entry("a.ts"), unstagedAdditions: 3 }], 0, false),
    ];
    let asked = 0;
    const refresher = new WorkingTreeRefresher(store, {
      now: () => clock,
      pageHidden: () => false,
      query: async () => answers[Math.min(asked++, answers.length - 1)],
    });
    refresher.setRepository(store.getState().activeRepository);
    await settle();
    expect(asked).toBe(1);
    vi.advanceTimersByTime(PENDING_COUNTS_RETRY_MS - 1);
    expect(asked).toBe(1);
    vi.advanceTimersByTime(1);
    await settle();
    expect(asked).toBe(2);
    expect(refresher.getState().entries[0]).toMatchObject({ unstagedAdditions: 3 });
    vi.advanceTimersByTime(5 * PENDING_COUNTS_RETRY_MS);
    expect(asked).toBe(2);
    refresher.stop();
  });

  it("backs off after a slow read and skips while hidden or in flight", async () => {
    const store = await openStore();
    let hidden = false;
    let answer = deferred<WorkingTreeStatus>();
    let count = 0;
    const refresher = new WorkingTreeRefresher(store, {
      now: () => clock,
      pageHidden: () => hidden,
      query: () => {
        count += 1;
        return answer.promise;
      },
    });
    refresher.setRepository(store.getState().activeRepository);
    expect(await Promise.race([refresher.refresh(true), Promise.resolve("skipped")])).toBeNull();
    clock = 20_000; // the first read took 20 s
    answer.resolve(listing([]));
    await settle();
    answer = deferred<WorkingTreeStatus>();
    clock = 79_999;
    expect(await refresher.refresh(true)).toBeNull();
    clock = 80_000;
    hidden = true;
    expect(await refresher.refresh(true)).toBeNull();
    hidden = false;
    void refresher.refresh(true);
    expect(count).toBe(2);
    refresher.stop();
  });

  it("reads quietly after an action even when a background read would wait", async () => {
    const store = await openStore();
    let count = 0;
    const loading: boolean[] = [];
    const refresher = new WorkingTreeRefresher(store, {
      now: () => clock,
      pageHidden: () => false,
      query: async () => {
        count += 1;
        return listing([entry(`read${count}`)]);
      },
    });
    refresher.setRepository(store.getState().activeRepository);
    await settle();
    expect(count).toBe(1);
    expect(await refresher.refresh(true)).toBeNull();
    refresher.subscribe(() => loading.push(refresher.getState().loading));
    const read = await refresher.refreshQuietly();
    expect(count).toBe(2);
    expect(read?.map((entry) => entry.path)).toEqual(["read2"]);
    expect(loading).not.toContain(true);
    refresher.stop();
  });

  it("drops an answer that arrives after the repository changed", async () => {
    const store = await openStore();
    const answer = deferred<WorkingTreeStatus>();
    const refresher = new WorkingTreeRefresher(store, { now: () => clock, pageHidden: () => false, query: () => answer.promise });
    refresher.setRepository(store.getState().activeRepository);
    await store.openRepositoryPath("/w/other");
    refresher.setRepository(null);
    answer.resolve(listing([entry("late")]));
    await settle();
    expect(refresher.getState().entries).toEqual([]);
  });

  it("never reads a bare repository", async () => {
    const store = await openStore("/w/bare", { isBare: true });
    const query = vi.fn();
    const refresher = new WorkingTreeRefresher(store, { query });
    refresher.setRepository(store.getState().activeRepository);
    expect(query).not.toHaveBeenCalled();
    expect(refresher.getState().error).toBe("Bare repositories do not have a working tree.");
  });
});

describe("automatic fetch", () => {
  function fetcher(store: Awaited<ReturnType<typeof openStore>>, fetch: () => Promise<unknown>) {
    const log: string[] = [];
    const auto = new AutoFetcher({
      store,
      now: () => clock,
      fetch,
      refreshOperationLog: async () => void log.push("log"),
      refreshWorkingTree: () => void log.push("status"),
      changedUpstreamTags: async () => [],
    });
    return { auto, log };
  }

  it("fetches at once and on the interval, never with an interval of 0, and skips while an action runs", async () => {
    const store = await openStore();
    const fetch = vi.fn(async () => ({ contractVersion: 1, repository: repo("/w/r"), output: "" }));
    const { auto, log } = fetcher(store, fetch);
    auto.schedule(store.getState().activeRepository, 0);
    expect(fetch).not.toHaveBeenCalled();
    auto.schedule(store.getState().activeRepository, 5);
    await settle();
    expect(fetch).toHaveBeenCalledTimes(1);
    expect(log).toEqual(["log", "status", "log"]);
    store.setPending(true);
    await vi.advanceTimersByTimeAsync(5 * 60_000);
    expect(fetch).toHaveBeenCalledTimes(1);
    store.setPending(false);
    await vi.advanceTimersByTimeAsync(5 * 60_000);
    expect(fetch).toHaveBeenCalledTimes(2);
    expect(store.getState().invalidation.history).toBe(2);
    auto.stop();
  });

  it("slows down after failures and pauses after an authentication failure until a manual fetch succeeds", async () => {
    const store = await openStore();
    let failure = "Git failed: fatal: unable to access 'https://host.invalid/r.git/': Could not resolve host";
    let kind: GitFailure = "unclassified";
    const fetch = vi.fn(async () => {
      throw backendFailure(failure, kind);
    });
    const { auto } = fetcher(store, fetch);
    await auto.run();
    // No toast: the title bar's badge holds the failure, git's words behind it.
    expect(store.getState().command.error).toBeNull();
    expect(auto.failures.getState()).toMatchObject({ badge: "origin unreachable", text: "Couldn't fetch origin: the remote could not be reached.", details: failure.slice(12) });
    clock = 4 * 60_000;
    await auto.run();
    expect(fetch).toHaveBeenCalledTimes(1);
    clock = 5 * 60_000;
    failure = "Git failed: fatal: Authentication failed for 'https://host.invalid/r.git/'";
    kind = "authentication";
    await auto.run();
    expect(fetch).toHaveBeenCalledTimes(2);
    expect(store.getState().command.error).toBeNull();
    expect(auto.failures.getState()).toMatchObject({
      badge: "Fetch paused",
      text: `Couldn't fetch origin: the remote refused the credentials.\n\n${AUTH_PAUSE_NOTE}`,
      details: failure.slice(12),
    });
    clock = 10 ** 10;
    await auto.run();
    expect(fetch).toHaveBeenCalledTimes(2);
    auto.manualFetchSucceeded(store.getState().activeRepository!);
    expect(auto.failures.getState()).toBeNull();
    await auto.run();
    expect(fetch).toHaveBeenCalledTimes(3);
  });

  it("counts the interval and the back-off in the minutes it is given", async () => {
    const store = await openStore();
    const fetch = vi.fn(async () => {
      throw "Git failed: fatal: '/gone/origin.git' does not appear to be a git repository";
    });
    const auto = new AutoFetcher({
      store,
      now: () => Date.now(),
      fetch,
      minuteMs: () => 1_000,
      refreshOperationLog: async () => undefined,
      refreshWorkingTree: () => undefined,
      changedUpstreamTags: async () => [],
    });
    auto.schedule(store.getState().activeRepository, 1);
    await settle();
    expect(fetch).toHaveBeenCalledTimes(1);
    expect(auto.failures.getState()?.text).toBe("Git failed: fatal: '/gone/origin.git' does not appear to be a git repository");
    // Ticks every second; the first failure waits five of these minutes, the second ten.
    await vi.advanceTimersByTimeAsync(4_000);
    expect(fetch).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(fetch).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(9_000);
    expect(fetch).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(fetch).toHaveBeenCalledTimes(3);
    auto.stop();
  });

  it("tells of a fetch cancelled from the console as a message, not an error, and still backs off", async () => {
    const store = await openStore();
    const fetch = vi.fn(async () => {
      throw backendFailure("Git failed: Git operation cancelled.", "cancelled");
    });
    const { auto } = fetcher(store, fetch);
    await auto.run();
    expect(store.getState().command).toMatchObject({ error: null, message: "Git operation cancelled." });
    clock = 4 * 60_000;
    await auto.run();
    expect(fetch).toHaveBeenCalledTimes(1);
  });

  it.each<[string, Partial<RepositorySnapshot>]>([
    ["without remotes", { remotes: [] }],
    ["that is bare", { isBare: true }],
  ])("only clears the feedback for a repository %s", async (_name, over) => {
    const store = await openStore("/w/none", over);
    const fetch = vi.fn();
    const { auto } = fetcher(store, fetch);
    store.setError("old");
    await auto.run();
    expect(fetch).not.toHaveBeenCalled();
    expect(store.getState().command.error).toBeNull();
  });

  it("says nothing of an automatic fetch the backend refused, and keeps an earlier failure's badge", async () => {
    const store = await openStore();
    let refusal: unknown = backendFailure("Git failed: fatal: unable to access 'https://host.invalid/r.git/'");
    const fetch = vi.fn(async () => {
      throw refusal;
    });
    const { auto } = fetcher(store, fetch);
    await auto.run();
    const badge = auto.failures.getState();
    expect(badge).toMatchObject({ badge: "origin unreachable" });
    refusal = backendFailure("Git failed: finish or abort the current Git operation before syncing", "refused");
    clock = 10 * 60_000;
    await auto.run();
    expect(fetch).toHaveBeenCalledTimes(2);
    expect(store.getState().command).toMatchObject({ error: null, message: null });
    expect(auto.failures.getState()).toBe(badge);
  });

  it("offers tag plans without an error when only tags would be clobbered", async () => {
    const store = await openStore();
    const text = " ! [rejected]   v1 -> v1  (would clobber existing tag)";
    const plans = [{ contractVersion: 1, remote: "origin", fetchUrl: "file:///o.git", tags: [{ name: "v1", localTarget: "a".repeat(40), remoteTarget: "b".repeat(40) }] }];
    const auto = new AutoFetcher({
      store,
      now: () => clock,
      fetch: async () => {
        throw text;
      },
      refreshOperationLog: async () => undefined,
      refreshWorkingTree: () => undefined,
      changedUpstreamTags: async (_path, names) => (names[0] === "v1" ? plans : []),
    });
    await auto.run();
    expect(auto.tagPlans).toEqual(plans);
    expect(store.getState().command.error).toBeNull();
    auto.ignoreTagReconciliation(plans[0]);
    expect(auto.tagPlans).toEqual([]);
  });
});
