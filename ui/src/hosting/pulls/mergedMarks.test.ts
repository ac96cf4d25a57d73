import { describe, expect, it } from "vitest";
import { commitPullRequestMarks } from "./mergedMarks";
import type { MergedState } from "./mergedPullRequests";
import { merged } from "./pullRequestFixtures.testSupport";

const NOW = Date.parse("2026-05-01T12:00:00Z");
const at = (pull: ReturnType<typeof merged>, sha: string) => ({ ...pull, merged: { ...pull.merged, sha } });
const state = (overrides: Partial<MergedState> = {}): MergedState => ({
  pulls: [at(merged(7, "2026-05-01T11:00:00Z"), "A".repeat(40)), at(merged(5, "2026-04-30T10:00:00Z"), "a".repeat(40)), at(merged(3, "2026-04-29T10:00:00Z"), "d".repeat(40))],
  complete: true,
  fetchedAt: NOW - 60_000,
  error: null,
  ...overrides,
});

describe("merged pull request marks", () => {
  it("marks each merge commit with its pull requests, newest merge first, by lower-case id", () => {
    const marks = commitPullRequestMarks(state(), NOW);
    expect([...marks.keys()]).toEqual(["a".repeat(40), "d".repeat(40)]);
    expect(marks.get("a".repeat(40))).toEqual([
      { number: 7, text: "#7", title: "Merged pull request #7: Merged 7", url: "https://github.com/octo/hello/pull/7", stale: false },
      { number: 5, text: "#5", title: "Merged pull request #5: Merged 5", url: "https://github.com/octo/hello/pull/5", stale: false },
    ]);
  });

  it.each([
    { name: "fresh", overrides: {}, stale: false },
    { name: "older than 30 minutes", overrides: { fetchedAt: NOW - 31 * 60_000 }, stale: true },
    { name: "the last load failed", overrides: { error: "gh failed" }, stale: true },
    { name: "never loaded fully", overrides: { fetchedAt: null }, stale: true },
  ])("marks are stale when $name", ({ overrides, stale }) => {
    const marks = commitPullRequestMarks(state(overrides), NOW);
    expect([...marks.values()].flat().every((mark) => mark.stale === stale)).toBe(true);
  });

  it("marks nothing without merged pull requests, and a pull request listed twice once", () => {
    expect(commitPullRequestMarks(null, NOW).size).toBe(0);
    expect(commitPullRequestMarks(state({ pulls: [] }), NOW).size).toBe(0);
    const twice = at(merged(9, "2026-05-01T11:00:00Z"), "e".repeat(40));
    expect(commitPullRequestMarks(state({ pulls: [twice, twice] }), NOW).get("e".repeat(40))).toHaveLength(1);
  });
});
