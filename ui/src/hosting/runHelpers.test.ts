import { describe, expect, it } from "vitest";
import { elapsedText, latestRunsByBranch, updatedAgo } from "./runHelpers";
import { iso, run, T0 } from "./hostingFixtures.testSupport";

describe("run texts", () => {
  const durations: [number, string][] = [
    [59_999, "59s"],
    [60_000, "1m"],
    [125_000, "2m 5s"],
    [3_600_000, "1h"],
    [3_660_000, "1h 1m"],
    [Number.NaN, "—"],
  ];
  it.each(durations)("%d ms lasts %s", (ms, text) => {
    expect(elapsedText(ms)).toBe(text);
  });

  const ages: [string, Parameters<typeof run>[0], number, string][] = [
    ["under 45 s", {}, 44_000, "now"],
    ["an in-progress run", { status: "in_progress" }, 7_200_000, "now"],
    ["ten minutes", {}, 600_000, "10m ago"],
    ["three hours", {}, 3 * 3_600_000, "3h ago"],
    ["two days", {}, 2 * 86_400_000, "2d ago"],
    ["an unreadable time", { updatedAt: "later" }, 0, "—"],
  ];
  it.each(ages)("updated %s ago", (_, overrides, age, text) => {
    const given = run({ updatedAt: iso(T0), ...overrides });
    expect(updatedAgo(given, T0 + age)).toBe(text);
  });

  it("keeps the newest run per branch, newest first", () => {
    const runs = [run({ id: 1, branch: "main", createdAt: iso(T0) }), run({ id: 2, branch: "dev", createdAt: iso(T0 + 1) }), run({ id: 3, branch: "main", createdAt: iso(T0 + 2) })];
    expect(latestRunsByBranch(runs).map((entry) => entry.id)).toEqual([3, 2]);
  });
});
