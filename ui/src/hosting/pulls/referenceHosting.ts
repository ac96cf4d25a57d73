// A reference's pull requests (the cached open ones and the merged ones) and its hosting pages,
// for its menu and its row.
import type { ReferenceEntry } from "../../ipc/generated/commandResults";
import { hostingRepositoryOfRemotes, type RemoteUrls } from "../../ipc/hostingUrls";
import type { ReferenceHosting, MenuPullRequest } from "../../sidebar/referenceHostingItems";
import { hostingUrlsForReference, pullRequestsForBranch } from "../referenceLinks";
import { hostingCache } from "../hostingService";
import { mergedPullRequests } from "./pullRequestService";

export function referencePullRequests(entry: ReferenceEntry, remotes: readonly RemoteUrls[]): ReferenceHosting["pullRequests"] {
  const repository = hostingRepositoryOfRemotes(remotes, "github");
  if (!repository) return [];
  const open: MenuPullRequest[] = hostingCache.cached("github", repository)?.pullRequests ?? [];
  const merged: MenuPullRequest[] = mergedPullRequests.state(repository)?.pulls ?? [];
  return pullRequestsForBranch(entry, open, merged);
}

export function referenceHosting(entry: ReferenceEntry, remotes: readonly RemoteUrls[]): ReferenceHosting {
  return { links: hostingUrlsForReference(entry, remotes), pullRequests: referencePullRequests(entry, remotes) };
}
