// The pull-request table: across the viewer's organizations in the pull-request tab, or for one
// repository over its graph pane. Filters, quick filters, sorting, pages of 25 and "Load more".
import { memo, useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore, type KeyboardEvent, type MouseEvent, type ReactNode } from "react";
import { FloatingMenu } from "../../common/FloatingMenu";
import { Icon } from "../../common/icons";
import { FilterBar } from "../../history/filter/FilterBar";
import { FilterHelp } from "../../history/filter/FilterHelp";
import { copyLink, openOnGitHub } from "../HostingSections";
import { comparisonKey, countText } from "./comparisonCache";
import { firstInboxPage, hasMorePages, nextInboxPage, type InboxQuery, type InboxState } from "./inboxPages";
import { shortDateTime } from "./detailsModel";
import { LinkedIssues } from "./LinkedIssues";
import { hasCommentsTerm, pullRequestQuery, pullRequestSuggestions, rowMatches, type Lifecycle } from "./pullRequestFilter";
import { pullRequestPanel } from "./pullRequestPanel";
import type { HostingPrComparisonRequest, PullRequestListItem } from "./pullRequestRecords";
import { askInbox, comparisonCache, GLOBAL_FILTER_KEY, globalPullRequestFilters, repositoryPullRequestFilters } from "./pullRequestService";
import {
  ageText,
  applyQuickFilter,
  changesText,
  checksLabel,
  defaultSort,
  mergeLabel,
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
import { ReviewCell } from "./ReviewCell";
import { dateText } from "../../common/shownDates";
import "./pullRequestTable.css";

const REFRESH_MS = 60_000;
const HELP_TITLE =
  "Use org:Name, repo:Name, author:GitHubLogin|me, state:open|closed|merged|draft, review:approved|changes-requested|comments|required|none, conflicts:true|false, checks:passing|failing, or plain text; prefix a term with - to exclude it";
const HELP_SYNTAX: readonly [string, string][] = [
  ["org:Name  repo:Name", "pull requests of an organization or repository"],
  ["author:GitHubLogin  author:me", "pull requests by an author"],
  ["state:open|closed|merged|draft", "pull requests in a state"],
  ["review:approved|changes-requested|comments|required|none", "by review state"],
  ["checks:passing|failing  conflicts:true|false", "by checks and merge state"],
  ["-state:draft", "prefix a term with - to exclude it"],
];

const compareRequest = (item: PullRequestListItem): HostingPrComparisonRequest => ({ repository: item.repository, number: item.number, baseRefName: item.baseRefName, headSha: item.headSha });
const known = new Map<string, Pick<InboxState, "viewer" | "organizations">>();

export interface PullRequestsWorkspaceProps {
  /** The details panel's owner: the pull-request tab, or the repository path. */
  owner: string;
  /** owner/name in a repository's view; null across organizations. */
  repository: string | null;
  onClose?(): void;
}

function useComparisonVersion(): [number, () => void] {
  const [version, setVersion] = useState(0);
  return [version, useCallback(() => setVersion((value) => value + 1), [])];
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
  const [inbox, setInbox] = useState<InboxState | null>(null);
  const [loading, setLoading] = useState(false);
  const [menu, setMenu] = useState<{ x: number; y: number; item: PullRequestListItem } | null>(null);
  const [comparisons, bumpComparisons] = useComparisonVersion();
  const [now, setNow] = useState(Date.now);
  const version = useRef(0);
  const loadedAt = useRef(0);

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
  const queryKey = JSON.stringify(inboxQuery);
  const queryRef = useRef(inboxQuery);
  queryRef.current = inboxQuery;

  const load = useCallback((keepRows: boolean) => {
    const mine = ++version.current;
    const asked = queryRef.current;
    const knownKey = "github";
    setLoading(true);
    if (!keepRows) setInbox(null);
    void firstInboxPage(askInbox, asked, known.get(knownKey) ?? { viewer: null, organizations: [] }).then((next) => {
      if (mine !== version.current) return;
      if (next.viewer !== null || next.organizations.length > 0) known.set(knownKey, { viewer: next.viewer, organizations: next.organizations });
      loadedAt.current = Date.now();
      setInbox(next);
      setLoading(false);
    });
  }, []);

  useEffect(() => {
    load(false);
  }, [queryKey, load]);
  const termsKey = terms.join(" ");
  useEffect(() => setPage(1), [termsKey, queryKey]);

  // The all-organizations view refreshes once a minute while the window is visible.
  useEffect(() => {
    const timer = setInterval(() => {
      setNow(Date.now());
      if (repository || document.visibilityState === "hidden" || version.current === 0) return;
      if (Date.now() - loadedAt.current >= REFRESH_MS) load(true);
    }, REFRESH_MS);
    return () => clearInterval(timer);
  }, [repository, load]);

  const loadMore = () => {
    if (!inbox) return;
    const mine = ++version.current;
    setLoading(true);
    void nextInboxPage(askInbox, queryRef.current, inbox).then((next) => {
      if (mine !== version.current) return;
      setInbox(next);
      setLoading(false);
    });
  };

  const refresh = () => {
    comparisonCache.expire(repository ?? undefined);
    load(true);
  };

  const allRows = useMemo(() => {
    const rows = inbox?.rows ?? [];
    return repository ? rows.filter((row) => row.repository.toLowerCase() === repository.toLowerCase()) : rows;
  }, [inbox, repository]);
  const counts = useMemo(
    () => ({
      behind: (item: PullRequestListItem) => {
        const state = comparisonCache.state(compareRequest(item));
        return state.kind === "known" ? (state.comparison.behindBy ?? undefined) : undefined;
      },
      unresolved: (item: PullRequestListItem) => {
        const state = comparisonCache.state(compareRequest(item));
        return state.kind === "known" ? (state.comparison.unresolvedCommentCount ?? undefined) : undefined;
      },
    }),
    // Counts change when a batch lands.
    [comparisons], // eslint-disable-line react-hooks/exhaustive-deps
  );
  const viewer = inbox?.viewer ?? null;
  const filtered = useMemo(() => allRows.filter((row) => rowMatches(row, terms, { viewer, unresolved: counts.unresolved })), [allRows, terms, viewer, counts]);
  const shown = useMemo(() => sortPullRequests(applyQuickFilter(filtered, scope, quick), sort, counts), [filtered, scope, quick, sort, counts]);
  const pages = pageCount(shown.length);
  const currentPage = Math.min(page, pages);
  const visible = pageRows(shown, currentPage);

  // Counts for the page, for every shown row when sorting by them, for all rows under review:comments.
  const wanted = hasCommentsTerm(terms) ? allRows : sort.column === "behind" || sort.column === "comments" ? shown : visible;
  const wantedKey = wanted.map((item) => comparisonKey(compareRequest(item))).join("\n");
  useEffect(() => {
    if (wanted.length === 0) return;
    let current = true;
    const asked = comparisonCache.ensure(wanted.map(compareRequest));
    bumpComparisons();
    void asked.then(() => current && bumpComparisons());
    return () => {
      current = false;
    };
  }, [wantedKey]); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(() => {
    if (!repository || !onClose) return;
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key !== "Escape" || menu || event.defaultPrevented) return;
      if ((event.target as HTMLElement | null)?.closest?.(".xterm, .repository-console")) return;
      onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [repository, onClose, menu]);

  const organizations = inbox?.organizations ?? known.get("github")?.organizations ?? [];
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
  const countCell = (item: PullRequestListItem, pick: "behindBy" | "unresolvedCommentCount") => countText(comparisonCache.state(compareRequest(item)), (comparison) => comparison[pick]);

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

function RowMenu({ menu, onClose, onDetails }: { menu: { x: number; y: number; item: PullRequestListItem }; onClose(): void; onDetails(item: PullRequestListItem): void }) {
  const items: [string, () => void][] = [
    ["View pull request details", () => onDetails(menu.item)],
    ["Open on GitHub", () => openOnGitHub(menu.item.url)],
    ["Copy GitHub link", () => copyLink(menu.item.url)],
  ];
  return (
    <HostingMenu x={menu.x} y={menu.y} onClose={onClose}>
      {items.map(([label, run]) => (
        <button
          key={label}
          type="button"
          role="menuitem"
          onClick={() => {
            onClose();
            run();
          }}
        >
          {label}
        </button>
      ))}
    </HostingMenu>
  );
}

function HostingMenu({ x, y, onClose, children }: { x: number; y: number; onClose(): void; children: ReactNode }) {
  return (
    <FloatingMenu className="hosting-menu" style={{ left: x, top: y }} onDismiss={onClose} focus="first">
      {children}
    </FloatingMenu>
  );
}

const day = (time: string) => dateText(new Date(time));

type Tone = "good" | "bad" | "waiting" | "unknown";
const CHECKS_TONE: Readonly<Record<ReturnType<typeof checksLabel>, Tone>> = { Passing: "good", Failing: "bad", "In progress": "waiting", Unknown: "unknown" };
const MERGE_TONE: Readonly<Record<ReturnType<typeof mergeLabel>, Tone>> = { Clear: "good", Conflicts: "bad", Checking: "waiting" };

// A state cell: a coloured mark for the eye scanning the column, the words for everyone.
function StateMark({ tone, text }: { tone: Tone; text: string }) {
  return (
    <span className={`pr-state tone-${tone}`} title={text}>
      <span className="pr-state-mark" aria-hidden="true" />
      <span className="pr-state-text">{text}</span>
    </span>
  );
}

interface RowProps {
  item: PullRequestListItem;
  showRepository: boolean;
  now: number;
  behind: string;
  unresolved: string;
  onOpen(item: PullRequestListItem): void;
  onMenu(event: MouseEvent, item: PullRequestListItem): void;
}

// Clicks on buttons, links and the review cell do their own thing; the rest of the row opens it.
// Rows redraw only when their own values change, so a page arriving leaves them be.
const PullRequestRow = memo(function PullRequestRow({ item, showRepository, now, behind, unresolved, onOpen, onMenu }: RowProps) {
  const inside = (target: EventTarget) => (target as HTMLElement).closest("button, a, [data-pr-cell], input") !== null;
  const closedTime = item.closedAt;
  const ageTime = closedTime ?? item.createdAt;
  return (
    <tr
      className="pr-row"
      data-pull-request={`${item.repository}#${item.number}`}
      tabIndex={0}
      onClick={(event) => {
        if (!inside(event.target)) onOpen(item);
      }}
      onKeyDown={(event: KeyboardEvent) => {
        if ((event.key === "Enter" || event.key === " ") && event.target === event.currentTarget) {
          event.preventDefault();
          onOpen(item);
        }
      }}
      onContextMenu={(event) => onMenu(event, item)}
    >
      <td className="pr-number">{`#${item.number}`}</td>
      <td className="pr-title-cell">
        <div className="pr-title-line">
          <span className="pr-title">{item.title}</span>
          {item.draft && <span className="pr-draft">Draft</span>}
          <button type="button" className="icon-button small" aria-label={`Open pull request #${item.number} on GitHub`} title="Open on GitHub" onClick={() => openOnGitHub(item.url)}>
            <Icon name="externalLink" />
          </button>
        </div>
        <div className="pr-meta">
          {showRepository && <span>{item.repository}</span>}
          <span>{`→ ${item.baseRefName}`}</span>
          <span>{item.author}</span>
          <span>{day(item.createdAt)}</span>
          {(item.linkedIssueCount ?? 0) > 0 && <LinkedIssues item={item} />}
        </div>
        {(item.assignees.length > 0 || item.labels.length > 0) && (
          <div className="pr-meta pr-meta-labels">
            {item.assignees.length > 0 && <span>{`Assigned: ${item.assignees.join(", ")}`}</span>}
            {item.labels.map((label) => (
              <span key={label.name} className="pr-label" style={{ borderColor: /^[0-9a-f]{6}$/i.test(label.color) ? `#${label.color}` : undefined }}>
                {label.name}
              </span>
            ))}
          </div>
        )}
      </td>
      <td>
        <ReviewCell item={item} />
      </td>
      <td className="pr-count-cell" title="Unresolved comments">
        {unresolved}
      </td>
      <td>
        <StateMark tone={CHECKS_TONE[checksLabel(item.checks)]} text={`Checks: ${checksLabel(item.checks)}`} />
      </td>
      <td>
        <StateMark tone={MERGE_TONE[mergeLabel(item.mergeable)]} text={`Merge: ${mergeLabel(item.mergeable)}`} />
      </td>
      <td className="pr-count-cell" title="Commits behind the merge target">
        {behind}
      </td>
      <td title={`${closedTime ? "Closed" : "Opened"} ${shortDateTime(ageTime)}`}>{ageText(ageTime, now)}</td>
      <td className="pr-changes">{changesText(item)}</td>
      <td>{ageText(item.updatedAt, now)}</td>
    </tr>
  );
});
