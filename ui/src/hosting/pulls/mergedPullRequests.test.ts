import { describe, expect, it } from "vitest";
import { merged } from "./pullRequestFixtures.testSupport";
import type { MergedPullRequestsPage } from "./pullRequestRecords";
import { createMergedPullRequestsLoader, mergedBadgeNote, REPEATED_CURSOR, type MergedQuery } from "./mergedPullRequests";

const T0 = Date.parse("2026-05-01T12:00:00Z");
const MIN = 60_000;
const page = (overrides: Partial<MergedPullRequestsPage> = {}): MergedPullRequestsPage => ({ pullRequests: [], complete: true, nextCursor: null, recordsComplete: true, ...overrides });

function harness(replies: (MergedPullRequestsPage | Error)[]) {
  let now = T0;
  const asked: MergedQuery[] = [];
  const loader = createMergedPullRequestsLoader({
    query: async (_, window) => {
      asked.push(window);
      const reply = replies.shift() ?? page();
      if (reply instanceof Error) throw reply;
      return reply;
    },
    now: () => now,
  });
  return { loader, asked, advance: (ms: number) => (now += ms) };
}

describe("merged pull requests", () => {
  it("asks the recent history first, then windows from the checkpoint less an hour", async () => {
    const { loader, asked, advance } = harness([page({ pullRequests: [merged(1, "2026-04-30T00:00:00Z")] }), page({ nextCursor: "c1" }), page({ pullRequests: [merged(2, "2026-05-01T12:30:00Z")] })]);
    await loader.load("Octo/Hello");
    advance(45 * MIN);
    const state = await loader.load("octo/hello");
    expect(asked).toEqual([
      { since: null, until: null, cursor: null },
      { since: "2026-05-01T11:00:00Z", until: "2026-05-01T12:45:00Z", cursor: null },
      { since: "2026-05-01T11:00:00Z", until: "2026-05-01T12:45:00Z", cursor: "c1" },
    ]);
    expect(state.pulls.map((pull) => pull.number)).toEqual([2, 1]);
    expect(state.complete).toBe(true);
    advance(31 * MIN);
    await loader.load("octo/hello");
    expect(asked.at(-1)).toEqual({ since: "2026-05-01T11:45:00Z", until: "2026-05-01T13:16:00Z", cursor: null });
  });

  it("waits 30 minutes between loads unless forced, and shares one in flight", async () => {
    const { loader, asked, advance } = harness([]);
    await Promise.all([loader.load("o/r"), loader.load("o/r", true)]);
    advance(29 * MIN);
    await loader.load("o/r");
    expect(asked).toHaveLength(1);
    await loader.load("o/r", true);
    expect(asked).toHaveLength(2);
  });

  it("fails a repeated cursor and backs off 1, 2, 4 … 30 minutes", async () => {
    const repeated = page({ nextCursor: "same" });
    const { loader, asked, advance } = harness([page(), repeated, repeated, ...Array.from({ length: 8 }, () => new Error("offline"))]);
    await loader.load("o/r");
    advance(31 * MIN);
    const failed = await loader.load("o/r");
    expect(failed.error).toBe(REPEATED_CURSOR);
    expect(asked.at(-1)?.cursor).toBe("same");
    const waits: number[] = [];
    for (let attempt = 0; attempt < 7; attempt += 1) {
      const before = asked.length;
      let waited = 0;
      while (asked.length === before) {
        advance(MIN);
        waited += 1;
        await loader.load("o/r", true);
      }
      waits.push(waited);
    }
    expect(waits).toEqual([1, 2, 4, 8, 16, 30, 30]);
  });

  it("keeps the earlier pulls with the error and says so under the branches", async () => {
    const { loader, advance } = harness([page({ pullRequests: [merged(1, "2026-04-30T00:00:00Z")] }), new Error("offline")]);
    await loader.load("o/r");
    advance(31 * MIN);
    const state = await loader.load("o/r");
    expect(state).toMatchObject({ error: "offline", pulls: [{ number: 1 }] });
    expect(mergedBadgeNote(state)).toBe("Merged PR badges: cached data; refresh unavailable.");
    expect(mergedBadgeNote({ pulls: [], complete: false, fetchedAt: null, error: "offline" })).toBe("Merged PR badges: unavailable.");
  });

  it("is partial while records are incomplete and cuts the list to 1,000", async () => {
    const many = Array.from({ length: 1_001 }, (_, i) => merged(i + 1, new Date(T0 - i * MIN).toISOString()));
    const { loader } = harness([page({ pullRequests: many })]);
    const state = await loader.load("o/r");
    expect(state.pulls).toHaveLength(1_000);
    expect(state.pulls[0].number).toBe(1);
    expect(state.complete).toBe(false);
    expect(mergedBadgeNote(state)).toBe("Merged PR history is partial.");
    const partial = harness([page({ recordsComplete: false })]);
    expect((await partial.loader.load("o/r")).complete).toBe(false);
  });
});
