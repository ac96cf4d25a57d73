import type { RepositorySnapshot } from "./generated/commandResults";
import { hostingRepositoryFromUrl, type RemoteUrls } from "./hostingUrls";

// After a push, the hosting repository cache refreshes the pull requests of the pushed
// branches. The cache registers itself here; until then a refresh does nothing.
export interface PushedBranchHead {
  branch: string;
  head: string | null;
}

export interface HostingRefreshRequest {
  provider: "github";
  repository: string;
  remote: string;
  branches: PushedBranchHead[];
}

export type HostingRefresher = (request: HostingRefreshRequest) => Promise<unknown> | void;

let refresher: HostingRefresher | undefined;

export function setHostingRefresher(next: HostingRefresher | undefined): void {
  refresher = next;
}

// The part of a push's reply read here. It is read defensively: a reply without it refreshes
// nothing, and never fails the push.
type PushedRepository = Partial<Pick<RepositorySnapshot, "remotes" | "head">>;

// The remote whose name followed by "/" begins the upstream, longer names first.
export function remoteOfUpstream(remotes: readonly RemoteUrls[], upstream: string): RemoteUrls | undefined {
  return [...remotes]
    .sort((a, b) => b.name.length - a.name.length)
    .find((remote) => upstream.startsWith(`${remote.name}/`));
}

// The repository the push reached: named by the push URL, or by the fetch URL when the push URL
// names none (a push rewritten to a mirror).
function refreshFor(remote: RemoteUrls | undefined, remoteName: string, branches: PushedBranchHead[], url?: string | null): HostingRefreshRequest | undefined {
  for (const destination of [url, remote?.pushUrl, remote?.fetchUrl]) {
    const named = destination ? hostingRepositoryFromUrl(destination) : undefined;
    if (!named) continue;
    if (named.provider !== "github") return undefined;
    return { provider: "github", repository: named.repository, remote: remoteName, branches };
  }
  return undefined;
}

function repositoryOf(result: unknown): PushedRepository {
  const record = (result ?? {}) as { repository?: PushedRepository };
  return record.repository ?? {};
}

export function refreshAfterExecutePush(
  args: { expectedUpstream?: string | null; expectedHead?: string | null },
  result: unknown,
): HostingRefreshRequest | undefined {
  const repository = repositoryOf(result);
  const remotes = repository.remotes ?? [];
  const upstream = (args.expectedUpstream ?? "").replace(/^refs\/remotes\//, "");
  let remote: RemoteUrls | undefined;
  let branch: string | undefined;
  if (upstream) {
    remote = remoteOfUpstream(remotes, upstream);
    if (remote) branch = upstream.slice(remote.name.length + 1);
  } else if (remotes.length === 1) {
    remote = remotes[0];
  }
  if (branch === undefined && repository.head?.kind === "branch") branch = repository.head.name ?? undefined;
  if (!remote || !branch) return undefined;
  return refreshFor(remote, remote.name, [{ branch, head: args.expectedHead ?? null }]);
}

export function refreshAfterBranchPush(
  args: { remote: string; branch: string },
  result: unknown,
): HostingRefreshRequest | undefined {
  const repository = repositoryOf(result);
  const remote = (repository.remotes ?? []).find((candidate) => candidate.name === args.remote);
  const head = repository.head;
  const branches =
    head?.kind === "branch" && head.name === args.branch ? [{ branch: args.branch, head: head.commit ?? null }] : [];
  return refreshFor(remote ?? { name: args.remote }, args.remote, branches);
}

export function refreshAfterStackPush(plan: {
  remote?: string;
  pushUrl?: string | null;
  branches?: { branch?: string; name?: string; head?: string | null }[];
}, result: unknown): HostingRefreshRequest | undefined {
  const remoteName = plan.remote ?? "";
  const remote = (repositoryOf(result).remotes ?? []).find((candidate) => candidate.name === remoteName);
  const branches = (plan.branches ?? []).map((entry) => ({
    branch: entry.branch ?? entry.name ?? "",
    head: entry.head ?? null,
  }));
  return refreshFor(remote ?? { name: remoteName }, remoteName, branches, plan.pushUrl);
}

export function refreshAfterWorkflowPush(
  plan: { remote: string; branch: string; head: string },
  result: unknown,
): HostingRefreshRequest | undefined {
  const remote = (repositoryOf(result).remotes ?? []).find((candidate) => candidate.name === plan.remote);
  return refreshFor(remote ?? { name: plan.remote }, plan.remote, [{ branch: plan.branch, head: plan.head }]);
}

// Asks the cache without waiting; its failure is ignored.
export function requestHostingRefresh(request: HostingRefreshRequest | undefined): void {
  if (!request || !refresher) return;
  try {
    void Promise.resolve(refresher(request)).catch(() => undefined);
  } catch {
    // a failing cache never fails the push
  }
}
