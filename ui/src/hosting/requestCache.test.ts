import { describe, expect, it } from "vitest";
import { createRequestCache } from "./requestCache";

describe("the request cache", () => {
  const setup = () => {
    let now = 0;
    let calls = 0;
    const cache = createRequestCache<number>({ lifetimeMs: 60_000, limit: 2, now: () => now });
    const query = () => Promise.resolve(++calls);
    return { cache, query, calls: () => calls, advance: (ms: number) => (now += ms) };
  };

  it("answers from the entry while fresh and of the same revision, and asks again otherwise", async () => {
    const { cache, query, calls, advance } = setup();
    expect(await cache.load("o/r#1", "t1", query)).toBe(1);
    advance(59_999);
    expect(await cache.load("o/r#1", "t1", query)).toBe(1);
    expect(await cache.load("o/r#1", "t2", query)).toBe(2);
    advance(60_000);
    expect(await cache.load("o/r#1", "t2", query)).toBe(3);
    expect(await cache.load("o/r#1", "t2", query, true)).toBe(4);
    expect(calls()).toBe(4);
  });

  it("shares a request in flight, forgets a failure and keeps only the newest entries", async () => {
    const { cache, query, calls } = setup();
    let fail = true;
    const flaky = () => (fail ? Promise.reject(new Error("offline")) : query());
    const [a, b] = [cache.load("k", "r", flaky), cache.load("k", "r", flaky)];
    expect(a).toBe(b);
    await expect(a).rejects.toThrow("offline");
    fail = false;
    expect(await cache.load("k", "r", flaky)).toBe(1);
    await cache.load("a", "r", query);
    await cache.load("b", "r", query);
    expect(cache.size()).toBe(2);
    expect(await cache.load("k", "r", query)).toBe(4);
    expect(calls()).toBe(4);
  });
});
