// The pull-request table's caches and filter controls, answered by the backend.
import { queryHostingLinkedTickets, queryHostingPrComparisons, queryHostingPullRequests, queryMergedPullRequests } from "../../ipc";
import { createFilterStore } from "../../history/filter/filterStore";
import { splitPullRequestInput, validatePullRequestTerm } from "./pullRequestFilter";
import { createComparisonCache } from "./comparisonCache";
import type { InboxRequest } from "./inboxPages";
import { createMergedPullRequestsLoader } from "./mergedPullRequests";
import type { HostingPrComparisonRequest, LinkedTicketsPage } from "./pullRequestRecords";
import { createRequestCache } from "../requestCache";

export const askInbox = (request: InboxRequest) => queryHostingPullRequests(request);

export const comparisonCache = createComparisonCache({
  query: (requests: HostingPrComparisonRequest[]) => queryHostingPrComparisons({ requests }),
  now: Date.now,
});

export const mergedPullRequests = createMergedPullRequestsLoader({
  query: (repository, window) => queryMergedPullRequests(repository, window),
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

const ticketsCache = createRequestCache<LinkedTicketsPage>({ lifetimeMs: 60_000, limit: 100, now: Date.now });

/** Fresh for a minute at the same update time of the pull request. */
export function loadLinkedTickets(repository: string, number: number, updatedAt: string): Promise<LinkedTicketsPage> {
  return ticketsCache.load(`github:${repository.toLowerCase()}#${number}`, updatedAt, () => queryHostingLinkedTickets({ repository, number }));
}
