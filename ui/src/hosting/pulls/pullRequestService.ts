// The page's pull-request caches and filter controls, answered by the backend. The records'
// JSON forms are read here once, so the rest of the views see typed values.
import { queryHostingLinkedTickets, queryHostingPrComparisons, queryHostingPullRequests, queryMergedPullRequests } from "../../ipc";
import { createFilterStore } from "../../history/filter/filterStore";
import { splitPullRequestInput, validatePullRequestTerm } from "./pullRequestFilter";
import { createComparisonCache } from "./comparisonCache";
import type { InboxRequest } from "./inboxPages";
import { createMergedPullRequestsLoader } from "./mergedPullRequests";
import type { HostingPrComparisonRequest, LinkedTicketsPage } from "./pullRequestRecords";

export const askInbox = async (request: InboxRequest) => (await queryHostingPullRequests(request));

export const comparisonCache = createComparisonCache({
  query: async (requests: HostingPrComparisonRequest[]) => (await queryHostingPrComparisons({ requests })),
  now: Date.now,
});

export const mergedPullRequests = createMergedPullRequestsLoader({
  query: async (repository, window) => (await queryMergedPullRequests(repository, window)),
  now: Date.now,
});

export const globalPullRequestFilters = createFilterStore({
  scope: "global-pull-requests",
  language: { split: splitPullRequestInput, validate: (term) => validatePullRequestTerm(term, false) },
});

export const repositoryPullRequestFilters = createFilterStore({
  scope: "repository-pull-requests",
  language: { split: splitPullRequestInput, validate: (term) => validatePullRequestTerm(term, true) },
});

/** The key of the all-organizations table's terms in its filter store. */
export const GLOBAL_FILTER_KEY = "github";

const TICKETS_LIFETIME_MS = 60_000;
const TICKETS_ENTRIES = 100;
const tickets = new Map<string, { revision: string; at: number; request: Promise<LinkedTicketsPage> }>();

// Per pull request, fresh for a minute at the same update time.
export function loadLinkedTickets(repository: string, number: number, revision: string, now = Date.now()): Promise<LinkedTicketsPage> {
  const key = `github:${repository.toLowerCase()}#${number}`;
  const known = tickets.get(key);
  if (known && known.revision === revision && now - known.at < TICKETS_LIFETIME_MS) return known.request;
  const request = (queryHostingLinkedTickets({ repository, number }) as Promise<LinkedTicketsPage>).catch((failure: unknown) => {
    if (tickets.get(key)?.request === request) tickets.delete(key);
    throw failure;
  });
  tickets.delete(key);
  tickets.set(key, { revision, at: now, request });
  for (const old of tickets.keys()) {
    if (tickets.size <= TICKETS_ENTRIES) break;
    tickets.delete(old);
  }
  return request;
}
