// The pull-request table: across the viewer's organizations in the pull-request tab, or for one
// repository over its graph pane. Filters, quick filters, sorting, pages of 25 and "Load more".
import { useCallback, useEffect, useMemo, useState, useSyncExternalStore, type MouseEvent } from "react";
import { Icon } from "../../common/icons";
import { FilterBar } from "../../history/filter/FilterBar";
import { FilterHelp } from "../../history/filter/FilterHelp";
import { hasMorePages, type InboxQuery } from "./inboxPages";
import { HELP_SYNTAX, HELP_TITLE } from "./pullRequestFilterHelp";
import { hasCommentsTerm, pullRequestQuery, pullRequestSuggestions, rowMatches, type Lifecycle } from "./pullRequestFilter";
import { pullRequestPanel } from "./pullRequestPanel";
import type { PullRequestListItem } from "./pullRequestRecords";
import { PullRequestRow } from "./PullRequestRow";
import { RowMenu } from "./PullRequestRowMenu";
import { GLOBAL_FILTER_KEY, globalPullRequestFilters, repositoryPullRequestFilters } from "./pullRequestService";
import {
  applyQuickFilter,
  defaultSort,
  nextSort,
  pageCount,
  pageRows,
  pageSummary,
  quickFilterCount,
  quickFiltersOf,
  rowKey,
  sortPullRequests,
  type QuickFilter,
  type Scope,
  type SortColumn,
  type SortOrder,
} from "./pullRequestTable";
import { countCell, useComparisonCounts, useWantedComparisons } from "./usePullRequestComparisons";
import { knownOrganizations, usePullRequestInbox } from "./usePullRequestInbox";
import "./pullRequestTable.css";

export interface PullRequestsWorkspaceProps {
  /** The details panel's owner: the pull-request tab, or the repository path. */
  owner: string;
  /** owner/name in a repository's view; null across organizations. */
  repository: string | null;
  onClose?(): void;
}

/** Escape closes a repository's table, unless a menu, a terminal or another handler has it. */
function useEscapeCloses(repository: string | null, onClose: (() => void) | undefined, menuOpen: boolean): void {
  useEffect(() => {
    if (!repository || !onClose) return;
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key !== "Escape" || menuOpen || event.defaultPrevented) return;
      if ((event.target as HTMLElement | null)?.closest?.(".xterm, .repository-console")) return;
      onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [repository, onClose, menuOpen]);
}

export function GlobalPullRequestsWorkspace({ owner, repository, onClose }: PullRequestsWorkspaceProps) {
  const store = repository ? repositoryPullRequestFilters : globalPullRequestFilters;
  const filterKey = repository ? owner : GLOBAL_FILTER_KEY;
  useSyncExternalStore(store.subscribe, store.getState);
  const terms = store.termsOf(filterKey);
  const [lifecycle, setLifecycle] = useState<Lifecycle>("Open");
  const [scope, setScope] = useState<Scope>(repository ? "organizations" : "yours");
  const [quick, setQuick] = useState<QuickFilter | null>(null);
  const [page, setPage] = useState(1);
  const [menu, setMenu] = useState<{ x: number; y: number; item: PullRequestListItem } | null>(null);
  const { counts, landed } = useComparisonCounts();

  const query = pullRequestQuery(terms, lifecycle, repository);
  const [sort, setSort] = useState<SortOrder>(() => defaultSort(query.closed));
  useEffect(() => setSort(defaultSort(query.closed)), [query.closed]);
  const inboxQuery: InboxQuery = {
    scope,
    organization: query.organization,
    closed: query.closed,
    search: query.search,
    authors: query.authors,
    repositoryName: query.repositoryName,
  };
  const { inbox, loading, now, queryKey, loadMore, refresh } = usePullRequestInbox(inboxQuery, repository);
  const termsKey = terms.join(" ");
  useEffect(() => setPage(1), [termsKey, queryKey]);

  const allRows = useMemo(() => {
    const rows = inbox?.rows ?? [];
    return repository ? rows.filter((row) => row.repository.toLowerCase() === repository.toLowerCase()) : rows;
  }, [inbox, repository]);
  const viewer = inbox?.viewer ?? null;
  const filtered = useMemo(() => allRows.filter((row) => rowMatches(row, terms, { viewer, unresolved: counts.unresolved })), [allRows, terms, viewer, counts]);
  const shown = useMemo(() => sortPullRequests(applyQuickFilter(filtered, scope, quick), sort, counts), [filtered, scope, quick, sort, counts]);
  const pages = pageCount(shown.length);
  const currentPage = Math.min(page, pages);
  const visible = pageRows(shown, currentPage);

  // Counts for the page, for every shown row when sorting by them, for all rows under review:comments.
  const wanted = hasCommentsTerm(terms) ? allRows : sort.column === "behind" || sort.column === "comments" ? shown : visible;
  useWantedComparisons(wanted, landed);

  useEscapeCloses(repository, onClose, menu !== null);

  const organizations = inbox?.organizations ?? knownOrganizations();
  const chooseLifecycle = (next: Lifecycle) => {
    for (const term of terms) if (/^[-+]?state:/i.test(term)) store.removeTerm(filterKey, term);
    setLifecycle(next);
  };
  const sortBy = (column: SortColumn) => {
    setSort(nextSort(sort, column));
    setPage(1);
  };
  const openDetails = useCallback((item: PullRequestListItem) => pullRequestPanel.open({ owner, item }), [owner]);
  const openMenu = useCallback((event: MouseEvent, item: PullRequestListItem) => {
    event.preventDefault();
    setMenu({ x: event.clientX, y: event.clientY, item });
  }, []);
  const fixedTerms = repository ? [`org:${repository.slice(0, repository.indexOf("/"))}`, `repo:${repository}`] : [];
  const name = repository?.slice(repository.indexOf("/") + 1);

  const sortButton = (column: SortColumn, label: string) => (
    <button type="button" className={`pr-sort${sort.column === column ? " active" : ""}`} aria-pressed={sort.column === column} title={label} onClick={() => sortBy(column)}>
      <span className="pr-sort-label">{label}</span>
      {sort.column === column && (
        <span className="pr-sort-arrow" aria-hidden="true">
          {sort.ascending ? "▲" : "▼"}
        </span>
      )}
    </button>
  );

  return (
    <section className="pr-workspace" aria-label={repository ? `Pull requests · ${name}` : "Pull requests"}>
      <header className="pr-header">
        <h2>{repository ? `Pull requests · ${name}` : "Pull requests"}</h2>
        <button type="button" className="icon-button small" aria-label="Refresh pull requests" title="Refresh pull requests" disabled={loading && inbox === null} onClick={refresh}>
          <Icon name="refresh" />
        </button>
        {repository && onClose && (
          <button type="button" className="icon-button small" aria-label="Close repository pull requests" title="Close repository pull requests" onClick={onClose}>
            ×
          </button>
        )}
      </header>
      <div className="pr-controls">
        {!repository && (
          <div className="pr-segment" role="group" aria-label="Scope">
            <button type="button" aria-pressed={scope === "yours"} onClick={() => setScope("yours")}>
              Your PRs
            </button>
            <button
              type="button"
              aria-pressed={scope === "organizations"}
              disabled={organizations.length === 0}
              title="Pull requests across your GitHub organizations; org:Name narrows the view"
              onClick={() => {
                setScope("organizations");
                setQuick(quick === "involved" ? null : quick);
              }}
            >
              All organization PRs
            </button>
          </div>
        )}
        <div className="pr-segment" role="group" aria-label="Lifecycle">
          {(["Open", "Closed"] as const).map((entry) => (
            <button key={entry} type="button" aria-pressed={lifecycle === entry} onClick={() => chooseLifecycle(entry)}>
              {entry}
            </button>
          ))}
        </div>
        <div className="pr-quick" role="group" aria-label="Quick filters">
          {quickFiltersOf(scope).map((filter) => (
            <button
              key={filter.id}
              type="button"
              aria-pressed={quick === filter.id}
              onClick={() => {
                setQuick(quick === filter.id ? null : filter.id);
                setPage(1);
              }}
            >
              {filter.label} <span className="pr-count">{quickFilterCount(filtered, filter.id)}</span>
            </button>
          ))}
        </div>
      </div>
      <div className="pr-filter">
        <FilterBar
          path={filterKey}
          store={store}
          references={[]}
          label="Filter pull requests"
          placeholder={repository ? "Filter PRs, e.g. -state:draft" : "Filter PRs, e.g. org:MyOrg -state:draft"}
          suggest={(text) => pullRequestSuggestions(text, organizations)}
          help={<FilterHelp title="Pull request filters" syntax={HELP_SYNTAX} buttonTitle={HELP_TITLE} />}
          fixedTerms={fixedTerms}
          focusEvent={null}
        />
        {terms.length > 0 && <p className="pr-summary">{`${filtered.length} of ${allRows.length} match the current filter`}</p>}
      </div>
      {inbox?.errors.map((error) => (
        <p key={error} className="pr-error" role="alert">
          {error}
        </p>
      ))}
      <div className="pr-body">
        <div className="pr-table-area">
          {inbox === null ? (
            <p className="pr-note">Loading pull requests…</p>
          ) : scope === "organizations" && !repository && organizations.length === 0 ? (
            <p className="pr-note">No GitHub organizations are available for this account.</p>
          ) : shown.length === 0 ? (
            <p className="pr-note">No pull requests match.</p>
          ) : (
            <table className="pr-table">
              <thead>
                <tr>
                  <th>{sortButton("number", "#")}</th>
                  <th>{sortButton("title", "Title")}</th>
                  <th>{sortButton("review", "Review")}</th>
                  <th>{sortButton("comments", "Unresolved comments")}</th>
                  <th>{sortButton("checks", "Checks")}</th>
                  <th>{sortButton("conflicts", "Merge")}</th>
                  <th>{sortButton("behind", "Behind")}</th>
                  <th>{query.closed ? sortButton("closed", "Closed") : sortButton("open", "Open")}</th>
                  <th>{sortButton("changes", "Changes")}</th>
                  <th>{sortButton("updated", "Updated")}</th>
                </tr>
              </thead>
              <tbody>
                {visible.map((item) => (
                  <PullRequestRow
                    key={rowKey(item)}
                    item={item}
                    showRepository={!repository}
                    now={now}
                    behind={countCell(item, "behindBy")}
                    unresolved={countCell(item, "unresolvedCommentCount")}
                    onOpen={openDetails}
                    onMenu={openMenu}
                  />
                ))}
              </tbody>
            </table>
          )}
          {inbox !== null && shown.length > 0 && (
            <nav className="pr-pages" aria-label="Pull request pages">
              <span>{pageSummary(shown.length, currentPage)}</span>
              <button type="button" disabled={currentPage <= 1} onClick={() => setPage(currentPage - 1)}>
                Previous
              </button>
              {Array.from({ length: pages }, (_, index) => index + 1).map((number) => (
                <button key={number} type="button" aria-current={number === currentPage ? "page" : undefined} onClick={() => setPage(number)}>
                  {number}
                </button>
              ))}
              <button type="button" disabled={currentPage >= pages} onClick={() => setPage(currentPage + 1)}>
                Next
              </button>
            </nav>
          )}
          {inbox !== null && hasMorePages(inbox) && (
            <button type="button" className="secondary pr-load-more" disabled={loading} onClick={loadMore}>
              Load more
            </button>
          )}
          {loading && inbox !== null && <span className="spinner" aria-label="Loading pull requests…" />}
        </div>
      </div>
      {menu && <RowMenu menu={menu} onClose={() => setMenu(null)} onDetails={openDetails} />}
    </section>
  );
}
