// A reference's pages on its hosting services and the pull requests that belong to it, for the
// menus and rows of the reference lists.
import type { ReferenceEntry } from "../ipc/generated/commandResults";
import { remoteOfUpstream } from "../ipc/hostingRefresh";
import { hostingRepositoryFromUrl, referenceWebAddress, type RemoteUrls } from "../ipc/hostingUrls";

export interface ReferenceLink {
  provider: "github" | "gitlab";
  label: string;
  url: string;
}

type Reference = Pick<ReferenceEntry, "kind" | "displayName" | "upstream" | "remoteNames">;

export function hostingUrlsForReference(reference: Reference, remotes: readonly RemoteUrls[]): ReferenceLink[] {
  const byName = new Map(remotes.map((remote) => [remote.name, remote]));
  const wanted: { remote: string; name: string }[] = [];
  if (reference.kind === "tag") {
    for (const remote of reference.remoteNames) wanted.push({ remote, name: reference.displayName });
  } else if (reference.kind === "remote") {
    for (const remote of reference.remoteNames) {
      const prefix = `${remote}/`;
      wanted.push({ remote, name: reference.displayName.startsWith(prefix) ? reference.displayName.slice(prefix.length) : reference.displayName });
    }
  } else {
    const upstream = reference.upstream?.replace(/^refs\/remotes\//, "");
    const remote = upstream ? remoteOfUpstream(remotes, upstream) : undefined;
    if (remote && upstream) wanted.push({ remote: remote.name, name: upstream.slice(remote.name.length + 1) });
    for (const name of reference.remoteNames) wanted.push({ remote: name, name: reference.displayName });
  }
  const links: ReferenceLink[] = [];
  for (const { remote, name } of wanted) {
    const entry = byName.get(remote);
    const url = entry?.fetchUrl || entry?.pushUrl;
    const named = url ? hostingRepositoryFromUrl(url) : undefined;
    if (!named) continue;
    const address = referenceWebAddress(named.provider, named.repository, name);
    if (links.some((link) => link.provider === named.provider && link.url === address)) continue;
    links.push({ provider: named.provider, label: `${named.provider === "github" ? "GitHub" : "GitLab"} (${remote})`, url: address });
  }
  return links;
}

export interface BranchPullRequest {
  branch: string;
  headSha: string;
  url: string;
}

export interface ReferencePullRequest<T> {
  pull: T;
  merged: boolean;
  unchanged: boolean;
}

// The open pull requests of a branch by name and the merged ones by exact head commit; merged
// entries win over open ones with the same address.
export function pullRequestsForBranch<T extends BranchPullRequest>(
  reference: Pick<ReferenceEntry, "kind" | "displayName" | "remoteNames" | "target">,
  open: readonly T[],
  merged: readonly T[],
): ReferencePullRequest<T>[] {
  if (reference.kind === "tag") return [];
  const name = reference.displayName;
  const prefixed = reference.remoteNames.map((remote) => `${remote}/`);
  const bare = prefixed.filter((prefix) => name.startsWith(prefix)).map((prefix) => name.slice(prefix.length));
  const candidates = new Set([name, ...prefixed.map((prefix) => prefix + name), ...bare]);
  // By name, or by one of its remotes' names before either of the two.
  const matchesOpen = (branch: string) => branch === name || prefixed.some((prefix) => prefix + branch === name || branch === prefix + name);
  const byAddress = new Map<string, ReferencePullRequest<T>>();
  for (const pull of open) {
    if (candidates.has(pull.branch) && matchesOpen(pull.branch)) byAddress.set(pull.url, { pull, merged: false, unchanged: false });
  }
  const target = reference.target.toLowerCase();
  for (const pull of merged) {
    if (pull.headSha.toLowerCase() === target) byAddress.set(pull.url, { pull, merged: true, unchanged: true });
  }
  return [...byAddress.values()];
}
