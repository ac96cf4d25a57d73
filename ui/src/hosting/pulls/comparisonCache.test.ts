import { describe, expect, it } from "vitest";
import { countText, createComparisonCache, MISSING_COMPARISON } from "./comparisonCache";
import type { HostingPrComparisonRequest, PullRequestComparison } from "./pullRequestRecords";

const request = (number: number, repository = "octo/hello"): HostingPrComparisonRequest => ({ repository, number, baseRefName: "main", headSha: "a".repeat(40) });
const answer = (wanted: HostingPrComparisonRequest): PullRequestComparison => ({ repository: wanted.repository, number: wanted.number, behindBy: wanted.number, unresolvedCommentCount: 0 });

function harness(reply: (batch: HostingPrComparisonRequest[]) => PullRequestComparison[] | Error = (batch) => batch.map(answer)) {
  let now = 0;
  const batches: number[][] = [];
  const cache = createComparisonCache({
    query: async (batch) => {
      batches.push(batch.map((entry) => entry.number));
      const result = reply(batch);
      if (result instanceof Error) throw result;
      return result;
    },
    now: () => now,
  });
  return { cache, batches, advance: (ms: number) => (now += ms) };
}

describe("the comparison cache", () => {
  const sizes: [number, number[]][] = [
    [1, [1]],
    [25, [25]],
    [26, [25, 1]],
    [60, [25, 25, 10]],
  ];
  it.each(sizes)("asks %i pull requests in batches of %j", async (count, expected) => {
    const { cache, batches } = harness();
    await cache.ensure(Array.from({ length: count }, (_, i) => request(i + 1)));
    expect(batches.map((batch) => batch.length)).toEqual(expected);
  });

  it("asks only what is missing or older than a minute, and again after expiry", async () => {
    const { cache, batches, advance } = harness();
    await cache.ensure([request(1), request(2)]);
    advance(59_999);
    await cache.ensure([request(1), request(2), request(3)]);
    expect(batches).toEqual([[1, 2], [3]]);
    advance(1);
    await cache.ensure([request(1), request(3)]);
    expect(batches.at(-1)).toEqual([1]);
    cache.expire("OCTO/HELLO");
    await cache.ensure([request(3), request(4, "other/repo")]);
    expect(batches.at(-1)).toEqual([3, 4]);
  });

  it("keys by base branch and head commit", async () => {
    const { cache, batches } = harness();
    await cache.ensure([request(1)]);
    await cache.ensure([{ ...request(1), headSha: "b".repeat(40) }, { ...request(1), baseRefName: "dev" }]);
    expect(batches).toEqual([[1], [1, 1]]);
  });

  it("marks a batch unknown when a requested pull request is missing, or the call fails", async () => {
    const missing = harness((batch) => batch.slice(1).map(answer));
    const [result] = await missing.cache.ensure([request(1), request(2)]);
    expect(result).toMatchObject({ status: "rejected", reason: new Error(MISSING_COMPARISON) });
    expect(missing.cache.state(request(2))).toEqual({ kind: "failed" });
    const failing = harness(() => new Error("offline"));
    await failing.cache.ensure([request(1)]);
    expect(countText(failing.cache.state(request(1)), (c) => c.behindBy)).toBe("—");
  });

  it("shows an ellipsis while unknown and the count once known", async () => {
    const { cache } = harness();
    expect(countText(cache.state(request(7)), (c) => c.behindBy)).toBe("…");
    await cache.ensure([request(7)]);
    expect(countText(cache.state(request(7)), (c) => c.behindBy)).toBe("7");
    expect(countText({ kind: "known", comparison: { ...answer(request(7)), behindBy: null } }, (c) => c.behindBy)).toBe("—");
  });

  it("keeps at most 500 entries", async () => {
    const { cache } = harness();
    await cache.ensure(Array.from({ length: 520 }, (_, i) => request(i + 1)));
    expect(cache.size()).toBe(500);
  });
});
