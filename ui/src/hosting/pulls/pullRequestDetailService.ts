// The page's caches of pull-request details and changed files, answered by the backend.
import { queryHostingPrDetails, queryHostingPrFiles } from "../../ipc";
import type { PullRequestDetails, PullRequestFilesPage } from "./pullRequestDetailRecords";
import { createRequestCache } from "../requestCache";

const LIFETIME_MS = 60_000;
const detailsCache = createRequestCache<PullRequestDetails>({ lifetimeMs: LIFETIME_MS, limit: 100, now: Date.now });
const filesCache = createRequestCache<PullRequestFilesPage>({ lifetimeMs: LIFETIME_MS, limit: 20, now: Date.now });

const key = (repository: string, number: number) => `${repository.toLowerCase()}#${number}`;

/** Fresh per update time of the row the panel was opened from. */
export function loadPullRequestDetails(repository: string, number: number, headSha: string, updatedAt: string, force = false): Promise<PullRequestDetails> {
  return detailsCache.load(key(repository, number), updatedAt, () => queryHostingPrDetails({ repository, number, headSha }), force);
}

/** Fresh per head commit. */
export function loadPullRequestFiles(repository: string, number: number, headSha: string, force = false): Promise<PullRequestFilesPage> {
  return filesCache.load(key(repository, number), headSha.toLowerCase(), () => queryHostingPrFiles({ repository, number, headSha }), force);
}
