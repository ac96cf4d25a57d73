import { describe, expect, it } from "vitest";
import { pull } from "./pullRequestFixtures.testSupport";
import type { PullRequestListItem } from "./pullRequestRecords";
import {
  ageText,
  applyQuickFilter,
  changesText,
  mergePullRequests,
  nextSort,
  pageRows,
  pageSummary,
  quickFilterCount,
  sortPullRequests,
  type Counts,
  type QuickFilter,
  type Scope,
  type SortOrder,
} from "./pullRequestTable";

const noCounts: Counts = { behind: () => undefined, unresolved: () => undefined };
const ids = (rows: readonly PullRequestListItem[]) => rows.map((row) => `${row.repository}#${row.number}`);

describe("merging pages", () => {
  it("keys rows by repository in any case and number, combines viewer flags and sorts by update", () => {
    const first = [pull({ repository: "Octo/Hello", number: 1, assignedToViewer: true, updatedAt: "2026-05-01T09:00:00Z" })];
    const second = [
      pull({ repository: "octo/hello", number: 1, reviewRequestedFromViewer: true, updatedAt: "2026-05-01T09:00:00Z" }),
      pull({ repository: "octo/world", number: 2, updatedAt: "2026-05-02T09:00:00Z" }),
    ];
    const rows = mergePullRequests(first, second);
    expect(ids(rows)).toEqual(["octo/world#2", "octo/hello#1"]);
    expect(rows[1]).toMatchObject({ assignedToViewer: true, reviewRequestedFromViewer: true });
  });
});

describe("sorting", () => {
  const rows = [
    pull({ number: 3, title: "item 10", updatedAt: "2026-05-01T03:00:00Z", createdAt: "2026-04-03T00:00:00Z", additions: 5, deletions: 0, checks: "SUCCESS", mergeable: "CONFLICTING" }),
    pull({ number: 1, title: "Item 9", updatedAt: "2026-05-01T01:00:00Z", createdAt: "2026-04-01T00:00:00Z", additions: 1, deletions: 1, checks: "FAILURE", mergeable: "MERGEABLE" }),
    pull({ number: 2, title: "item 9", updatedAt: "2026-05-01T02:00:00Z", createdAt: "2026-04-02T00:00:00Z", additions: 0, deletions: 2, checks: null, mergeable: "UNKNOWN" }),
  ];
  const cases: [string, SortOrder, string[]][] = [
    ["number", { column: "number", ascending: true }, ["#1", "#2", "#3"]],
    ["title, case-insensitive and numeric; ties by newer update", { column: "title", ascending: true }, ["#2", "#1", "#3"]],
    ["title descending keeps the tie order", { column: "title", ascending: false }, ["#3", "#2", "#1"]],
    ["open ascending is the newest first", { column: "open", ascending: true }, ["#3", "#2", "#1"]],
    ["changes; a tie goes to the newer update", { column: "changes", ascending: true }, ["#2", "#1", "#3"]],
    ["checks: unknown, failing, passing", { column: "checks", ascending: true }, ["#2", "#1", "#3"]],
    ["conflicts: conflicts, checking, clear", { column: "conflicts", ascending: true }, ["#3", "#2", "#1"]],
    ["updated descending", { column: "updated", ascending: false }, ["#3", "#2", "#1"]],
  ];
  it.each(cases)("%s", (_, order, expected) => {
    expect(sortPullRequests(rows, order, noCounts).map((row) => `#${row.number}`)).toEqual(expected);
  });

  it("breaks ties by newer update, then repository, then number", () => {
    const same = "2026-05-01T00:00:00Z";
    const tied = [pull({ repository: "b/r", number: 1, updatedAt: same }), pull({ repository: "a/r", number: 2, updatedAt: same }), pull({ repository: "a/r", number: 1, updatedAt: same }), pull({ repository: "c/r", number: 9, updatedAt: "2026-05-02T00:00:00Z" })];
    for (const ascending of [true, false]) {
      expect(ids(sortPullRequests(tied, { column: "review", ascending }, noCounts))).toEqual(["c/r#9", "a/r#1", "a/r#2", "b/r#1"]);
    }
  });

  it("puts unknown counts after known ones in both directions", () => {
    const behind = new Map([[1, 4], [3, 0]]);
    const counts: Counts = { behind: (item) => behind.get(item.number), unresolved: () => undefined };
    expect(sortPullRequests(rows, { column: "behind", ascending: true }, counts).map((row) => row.number)).toEqual([3, 1, 2]);
    expect(sortPullRequests(rows, { column: "behind", ascending: false }, counts).map((row) => row.number)).toEqual([1, 3, 2]);
  });

  it("flips the same column and starts a new one ascending", () => {
    expect(nextSort({ column: "updated", ascending: false }, "updated")).toEqual({ column: "updated", ascending: true });
    expect(nextSort({ column: "updated", ascending: false }, "title")).toEqual({ column: "title", ascending: true });
  });
});

describe("quick filters", () => {
  const rows = [
    pull({ number: 1, assignedToViewer: true }),
    pull({ number: 2, reviewRequestedFromViewer: true, createdByViewer: true }),
    pull({ number: 3, involvedViewer: true }),
    pull({ number: 4 }),
  ];
  const cases: [Scope, QuickFilter | null, number[]][] = [
    ["yours", null, [1, 2, 3]],
    ["organizations", null, [1, 2, 3, 4]],
    ["yours", "assigned", [1]],
    ["organizations", "review-requested", [2]],
    ["yours", "created", [2]],
    ["yours", "involved", [3]],
  ];
  it.each(cases)("%s with %s", (scope, filter, expected) => {
    expect(applyQuickFilter(rows, scope, filter).map((row) => row.number)).toEqual(expected);
  });
  it("counts each flag", () => {
    expect((["assigned", "review-requested", "created", "involved"] as const).map((filter) => quickFilterCount(rows, filter))).toEqual([1, 1, 1, 1]);
  });
});

describe("pages and cell texts", () => {
  it("shows 25 rows a page with an en dash in the summary", () => {
    const rows = Array.from({ length: 60 }, (_, i) => i);
    expect(pageRows(rows, 3)).toEqual(rows.slice(50));
    expect(pageSummary(60, 1)).toBe("Showing 1–25 of 60");
    expect(pageSummary(60, 3)).toBe("Showing 51–60 of 60");
  });
  const now = Date.parse("2026-05-03T12:00:00Z");
  const ages: [string, string][] = [
    ["2026-05-03T12:00:00Z", "1m"],
    ["2026-05-03T11:01:00Z", "59m"],
    ["2026-05-03T11:00:00Z", "1h"],
    ["2026-05-02T12:00:01Z", "23h"],
    ["2026-05-01T12:00:00Z", "2d"],
  ];
  it.each(ages)("age since %s is %s", (time, text) => expect(ageText(time, now)).toBe(text));
  it("writes changes with a minus sign", () => expect(changesText({ additions: 12, deletions: 3 })).toBe("+12 / \u22123"));
});
