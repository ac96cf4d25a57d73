// The rules of the pull-request table: merging pages, quick filters, sorting, pages of rows and
// the cell texts.
import { REVIEW_STATE_LABELS, reviewState } from "./pullRequestFilter";
import type { PullRequestListItem } from "./pullRequestRecords";

export const PAGE_SIZE = 25;

export const rowKey = (item: Pick<PullRequestListItem, "repository" | "number">) => `${item.repository.toLowerCase()}#${item.number}`;

const byUpdateThenIdentity = (a: PullRequestListItem, b: PullRequestListItem) =>
  (a.updatedAt < b.updatedAt ? 1 : a.updatedAt > b.updatedAt ? -1 : 0) ||
  (a.repository.toLowerCase() < b.repository.toLowerCase() ? -1 : a.repository.toLowerCase() > b.repository.toLowerCase() ? 1 : 0) ||
  a.number - b.number;

/** Rows by repository (any case) and number, the viewer flags of duplicates combined, newest update first. */
export function mergePullRequests(current: readonly PullRequestListItem[], added: readonly PullRequestListItem[]): PullRequestListItem[] {
  const rows = new Map(current.map((item) => [rowKey(item), item]));
  for (const item of added) {
    const known = rows.get(rowKey(item));
    rows.set(
      rowKey(item),
      known
        ? {
            ...item,
            assignedToViewer: known.assignedToViewer || item.assignedToViewer,
            reviewRequestedFromViewer: known.reviewRequestedFromViewer || item.reviewRequestedFromViewer,
            createdByViewer: known.createdByViewer || item.createdByViewer,
            involvedViewer: known.involvedViewer || item.involvedViewer,
          }
        : item,
    );
  }
  return [...rows.values()].sort(byUpdateThenIdentity);
}

export type Scope = "yours" | "organizations";
export type QuickFilter = "assigned" | "review-requested" | "created" | "involved";

export const QUICK_FILTERS: readonly { id: QuickFilter; label: string; flag: keyof PullRequestListItem }[] = [
  { id: "assigned", label: "Assigned to you", flag: "assignedToViewer" },
  { id: "review-requested", label: "Review requested", flag: "reviewRequestedFromViewer" },
  { id: "created", label: "Created by you", flag: "createdByViewer" },
  { id: "involved", label: "Involved in", flag: "involvedViewer" },
];

export const quickFiltersOf = (scope: Scope) => QUICK_FILTERS.filter((filter) => scope === "yours" || filter.id !== "involved");

export function quickFilterCount(rows: readonly PullRequestListItem[], filter: QuickFilter): number {
  const flag = QUICK_FILTERS.find((entry) => entry.id === filter)!.flag;
  return rows.filter((row) => row[flag] === true).length;
}

export function applyQuickFilter(rows: readonly PullRequestListItem[], scope: Scope, filter: QuickFilter | null): PullRequestListItem[] {
  if (filter !== null) {
    const flag = QUICK_FILTERS.find((entry) => entry.id === filter)!.flag;
    return rows.filter((row) => row[flag] === true);
  }
  if (scope === "organizations") return [...rows];
  return rows.filter((row) => row.assignedToViewer || row.reviewRequestedFromViewer || row.createdByViewer || row.involvedViewer);
}

export type ChecksLabel = "Passing" | "Failing" | "In progress" | "Unknown";
export type MergeLabel = "Clear" | "Conflicts" | "Checking";

export function checksLabel(checks: string | null): ChecksLabel {
  if (checks === "SUCCESS") return "Passing";
  if (checks === "FAILURE" || checks === "ERROR") return "Failing";
  if (checks === "PENDING" || checks === "EXPECTED") return "In progress";
  return "Unknown";
}

export function mergeLabel(mergeable: string): MergeLabel {
  if (mergeable === "MERGEABLE") return "Clear";
  if (mergeable === "CONFLICTING") return "Conflicts";
  return "Checking";
}

const CHECKS_RANK: Readonly<Record<ChecksLabel, number>> = { Unknown: 0, Failing: 1, "In progress": 2, Passing: 3 };
const MERGE_RANK: Readonly<Record<MergeLabel, number>> = { Conflicts: 0, Checking: 1, Clear: 2 };

export type SortColumn = "number" | "title" | "review" | "open" | "closed" | "changes" | "checks" | "conflicts" | "behind" | "comments" | "updated";
export interface SortOrder {
  column: SortColumn;
  ascending: boolean;
}

export const defaultSort = (closed: boolean): SortOrder => ({ column: closed ? "closed" : "updated", ascending: false });

/** The same column flips the direction; a new one starts ascending. */
export const nextSort = (current: SortOrder, column: SortColumn): SortOrder =>
  current.column === column ? { column, ascending: !current.ascending } : { column, ascending: true };

export interface Counts {
  behind(item: PullRequestListItem): number | undefined;
  unresolved(item: PullRequestListItem): number | undefined;
}

const titleOrder = new Intl.Collator(undefined, { sensitivity: "base", numeric: true });
const text = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

type Value = number | string;
function sortValue(item: PullRequestListItem, column: SortColumn, counts: Counts): Value | undefined {
  switch (column) {
    case "number":
      return item.number;
    case "title":
      return item.title;
    case "review":
      return REVIEW_STATE_LABELS[reviewState(item)].toLowerCase();
    case "open":
      // Ascending is by age: the newest first.
      return -Date.parse(item.createdAt);
    case "closed":
      return item.closedAt ?? "";
    case "changes":
      return item.additions + item.deletions;
    case "checks":
      return CHECKS_RANK[checksLabel(item.checks)];
    case "conflicts":
      return MERGE_RANK[mergeLabel(item.mergeable)];
    case "behind":
      return counts.behind(item);
    case "comments":
      return counts.unresolved(item);
    case "updated":
      return item.updatedAt;
  }
}

// Stable whatever the order: ties go to the newer update, then repository, then number; unknown
// counts come after known ones in both directions.
export function sortPullRequests(rows: readonly PullRequestListItem[], order: SortOrder, counts: Counts): PullRequestListItem[] {
  const keyed = rows.map((item) => ({ item, value: sortValue(item, order.column, counts) }));
  keyed.sort((a, b) => {
    if (a.value === undefined || b.value === undefined) {
      if (a.value !== b.value) return a.value === undefined ? 1 : -1;
      return byUpdateThenIdentity(a.item, b.item);
    }
    const compared =
      order.column === "title" ? titleOrder.compare(a.value as string, b.value as string) : typeof a.value === "number" ? a.value - (b.value as number) : text(a.value, b.value as string);
    return (order.ascending ? compared : -compared) || byUpdateThenIdentity(a.item, b.item);
  });
  return keyed.map((entry) => entry.item);
}

export function pageCount(total: number): number {
  return Math.max(1, Math.ceil(total / PAGE_SIZE));
}

export function pageRows<T>(rows: readonly T[], page: number): T[] {
  return rows.slice((page - 1) * PAGE_SIZE, page * PAGE_SIZE);
}

export function pageSummary(total: number, page: number): string {
  if (total === 0) return "Showing 0 of 0";
  const first = (page - 1) * PAGE_SIZE + 1;
  return `Showing ${first}–${Math.min(total, page * PAGE_SIZE)} of ${total}`;
}

/** Minutes, hours or days since the time, at least one minute. */
export function ageText(time: string, now: number): string {
  const minutes = Math.max(1, Math.floor((now - Date.parse(time)) / 60_000));
  if (minutes < 60) return `${minutes}m`;
  const hours = Math.floor(minutes / 60);
  return hours < 24 ? `${hours}h` : `${Math.floor(hours / 24)}d`;
}

/** "+12 / −3" with a minus sign. */
export const changesText = (item: Pick<PullRequestListItem, "additions" | "deletions">) => `+${item.additions} / \u2212${item.deletions}`;
