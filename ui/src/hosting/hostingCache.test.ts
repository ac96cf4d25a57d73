import { describe, expect, it } from "vitest";
import { createHostingCache, hostingKey } from "./hostingCache";
import type { HostingRepositoryView } from "./hostingRecords";
import { createPendingActions } from "./pendingActions";
import { iso, run, T0, view, workflow } from "./hostingFixtures.testSupport";

function harness(answer: (repository: string, call: number) => HostingRepositoryView | Error) {
  let now = T0;
  const calls: string[] = [];
  const waits: number[] = [];
  const pending = createPendingActions(() => now);
  const cache = createHostingCache({
    query: async (_, repository) => {
      calls.push(repository);
      const result = answer(repository, calls.length);
      if (result instanceof Error) throw result;
      return result;
    },
    now: () => now,
    wait: async (ms) => {
      waits.push(ms);
    },
    pending,
  });
  return { cache, calls, waits, pending, advance: (ms: number) => (now += ms) };
}

describe("the hosting repository cache", () => {
  it("shares a request in flight", async () => {
    const { cache, calls } = harness(() => view([]));
    await Promise.all([cache.load("github", "o/r"), cache.load("github", "O/R", true)]);
    expect(calls).toEqual(["o/r"]);
  });

  const freshness: [string, HostingRepositoryView, number, number][] = [
    ["an idle snapshot is reused for a minute", view([workflow([run()])]), 59_999, 1],
    ["an idle snapshot is loaded again after a minute", view([workflow([run()])]), 60_000, 2],
    ["a snapshot with an active run is reused for 10 s", view([workflow([run({ status: "queued" })])]), 9_999, 1],
    ["a snapshot with an active run is loaded again after 10 s", view([workflow([run({ status: "queued" })])]), 10_000, 2],
  ];
  it.each(freshness)("%s", async (_, snapshot, age, expectedCalls) => {
    const { cache, calls, advance } = harness(() => snapshot);
    await cache.load("github", "o/r");
    advance(age);
    await cache.load("github", "o/r");
    expect(calls).toHaveLength(expectedCalls);
  });

  it("keeps the previous snapshot when a load fails and passes the error on", async () => {
    const { cache } = harness((_, call) => (call === 1 ? view([workflow([run()])]) : new Error("GitHub rate limit reached. Retry after the limit resets.")));
    const first = await cache.load("github", "o/r");
    await expect(cache.load("github", "o/r", true)).rejects.toThrow("GitHub rate limit reached.");
    expect(cache.cached("github", "o/r")).toBe(first);
    expect(cache.inFlight("github", "o/r")).toBe(false);
  });

  it("reconciles pending actions and tells subscribers on every load", async () => {
    const { cache, pending } = harness(() => view([workflow([run({ id: 5, createdAt: iso(T0 + 1_000) })])]));
    pending.addDispatch(hostingKey("github", "o/r"), { workflowId: 10, reference: "main", requestedAt: T0, runUrl: null, knownRunIds: [] });
    const seen: number[] = [];
    cache.subscribe("github", "o/r", (snapshot) => seen.push(snapshot.workflows.length));
    await cache.load("github", "o/r");
    expect(seen).toEqual([1]);
    expect(pending.visible("github:o/r")).toEqual([]);
  });

  it("evicts the oldest entries down to 32, sparing subscribed ones", async () => {
    const { cache, advance } = harness((repository) => view([], { repository }));
    const unsubscribe = cache.subscribe("github", "o/r0", () => undefined);
    for (let index = 0; index < 34; index += 1) {
      await cache.load("github", `o/r${index}`);
      advance(1);
    }
    expect(cache.size()).toBe(32);
    expect(cache.cached("github", "o/r0")).not.toBeNull();
    expect(cache.cached("github", "o/r1")).toBeNull();
    expect(cache.cached("github", "o/r2")).toBeNull();
    unsubscribe();
  });
});

describe("refreshing after a push", () => {
  const pull = (headSha: string) => ({ provider: "github" as const, number: 1, title: "T", state: "OPEN", draft: false, author: "a", branch: "feature", targetBranchName: "main", headSha, createdAt: iso(T0), url: "https://github.com/o/r/pull/1" });
  const request = { provider: "github" as const, repository: "o/r", branches: [{ branch: "feature", head: "ABC" }] };

  it("stops as soon as the pull request shows the pushed head (any case)", async () => {
    const { cache, calls, waits } = harness((_, call) => view([], { pullRequests: [pull(call === 1 ? "old" : "abc")] }));
    cache.subscribe("github", "o/r", () => undefined);
    await cache.refreshAfterPush(request);
    expect(calls).toHaveLength(2);
    expect(waits).toEqual([1_500]);
  });

  it("tries three times, waiting 1.5 s after the first two", async () => {
    const { cache, calls, waits } = harness(() => view([], { pullRequests: [pull("old")] }));
    cache.subscribe("github", "o/r", () => undefined);
    await cache.refreshAfterPush(request);
    expect(calls).toHaveLength(3);
    expect(waits).toEqual([1_500, 1_500]);
  });

  it("loads nothing while nobody is subscribed, but leaves the entry stale", async () => {
    const { cache, calls } = harness(() => view([]));
    await cache.load("github", "o/r");
    await cache.refreshAfterPush(request);
    expect(calls).toHaveLength(1);
    await cache.load("github", "o/r");
    expect(calls).toHaveLength(2);
  });
});
