import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { scheduleStartupRelease } from "./startupRelease";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function bootstrapSettlingAfter(ms: number | null, fails = false): Promise<unknown> {
  if (ms === null) return new Promise(() => undefined);
  return new Promise((resolve, reject) => setTimeout(() => (fails ? reject("failed") : resolve(null)), ms));
}

describe("releasing the main window", () => {
  const cases: [string, number | null, boolean, number][] = [
    ["a bootstrap settled after 500 ms releases at 2,800 ms", 500, false, 2800],
    ["a bootstrap settled after 6 s releases at 6 s", 6000, false, 6000],
    ["a failed bootstrap counts as settled", 4000, true, 4000],
    ["a bootstrap that never settles releases at 10 s", null, false, 10000],
    ["a bootstrap settling after 12 s releases at 10 s", 12000, false, 10000],
  ];
  it.each(cases)("%s", async (_name, settleAfter, fails, releasedAt) => {
    const releases: number[] = [];
    const bootstrap = bootstrapSettlingAfter(settleAfter, fails);
    bootstrap.catch(() => undefined);
    scheduleStartupRelease(bootstrap, () => releases.push(Date.now()));
    const start = Date.now();
    await vi.advanceTimersByTimeAsync(releasedAt - 1);
    expect(releases).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(releases.map((at) => at - start)).toEqual([releasedAt]);
    await vi.advanceTimersByTimeAsync(20000);
    expect(releases).toHaveLength(1);
  });
});
