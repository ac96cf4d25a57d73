// Which hosting repository a remote URL names: scp-like addresses and https, http, ssh and
// git URLs on the public GitHub and GitLab hosts.
import type { RepositoryRemote } from "./generated/commandResults";

export type HostingProvider = "github" | "gitlab";

export interface HostingRepositoryName {
  provider: HostingProvider;
  repository: string; // "owner/name" (GitLab: also deeper group paths)
}

const HOSTS: Record<string, HostingProvider> = { "github.com": "github", "gitlab.com": "gitlab" };
const DEFAULT_PORTS: Record<string, string> = { git: "9418", http: "80", https: "443", ssh: "22" };

function repositoryPath(provider: HostingProvider, rawPath: string): string | undefined {
  let path = rawPath.replace(/\/+$/, "").replace(/\.git$/i, "");
  path = path.replace(/^\/+/, "");
  const segments = path.split("/");
  if (segments.some((segment) => segment.length === 0)) return undefined;
  if (segments.length < 2 || (provider === "github" && segments.length !== 2)) return undefined;
  const decoded: string[] = [];
  for (const segment of segments) {
    let value: string;
    try {
      value = decodeURIComponent(segment);
    } catch {
      return undefined;
    }
    if (value === "." || value === ".." || value.includes("/") || value.length === 0) return undefined;
    decoded.push(encodeURIComponent(value));
  }
  return decoded.join("/");
}

export function hostingRepositoryFromUrl(url: string): HostingRepositoryName | undefined {
  const text = url.trim();
  const scp = /^(?:[^@/:]+@)?([^@/:]+):([^?#]+)$/.exec(text);
  if (scp && !text.includes("://")) {
    const provider = HOSTS[scp[1].toLowerCase()];
    if (!provider) return undefined;
    const repository = repositoryPath(provider, scp[2]);
    return repository ? { provider, repository } : undefined;
  }
  let parsed: URL;
  try {
    parsed = new URL(text);
  } catch {
    return undefined;
  }
  const scheme = parsed.protocol.replace(/:$/, "").toLowerCase();
  if (!(scheme in DEFAULT_PORTS)) return undefined;
  const provider = HOSTS[parsed.hostname.toLowerCase()];
  if (!provider) return undefined;
  if (parsed.password) return undefined;
  if ((scheme === "http" || scheme === "https") && parsed.username) return undefined;
  if (parsed.port && parsed.port !== DEFAULT_PORTS[scheme]) return undefined;
  const repository = repositoryPath(provider, parsed.pathname);
  return repository ? { provider, repository } : undefined;
}

/** A remote as the hosting helpers read it: the record's own fields, its URLs where known. */
export type RemoteUrls = Pick<RepositoryRemote, "name"> & Partial<Pick<RepositoryRemote, "fetchUrl" | "pushUrl">>;

// The one repository of a provider that the fetch and push URLs of all remotes together name;
// none when they name none or several.
export function hostingRepositoryOfRemotes(remotes: readonly RemoteUrls[], provider: HostingProvider): string | undefined {
  const named = new Set<string>();
  for (const remote of remotes) {
    for (const url of [remote.fetchUrl, remote.pushUrl]) {
      if (!url) continue;
      const repository = hostingRepositoryFromUrl(url);
      if (repository?.provider === provider) named.add(repository.repository);
    }
  }
  return named.size === 1 ? [...named][0] : undefined;
}

// The remotes whose push URL names this repository, or whose fetch URL does when the push URL
// names no hosting repository (a push rewritten to a mirror), "origin" first.
export function pushRemotesFor(remotes: readonly RemoteUrls[], provider: HostingProvider, repository: string): string[] {
  const names = remotes
    .filter((remote) => {
      const push = remote.pushUrl ? hostingRepositoryFromUrl(remote.pushUrl) : undefined;
      const fetch = remote.fetchUrl ? hostingRepositoryFromUrl(remote.fetchUrl) : undefined;
      const named = push ?? fetch;
      return named?.provider === provider && named.repository.toLowerCase() === repository.toLowerCase();
    })
    .map((remote) => remote.name);
  return [...names.filter((name) => name === "origin"), ...names.filter((name) => name !== "origin")];
}

const WEB_HOSTS: Record<HostingProvider, string> = { github: "https://github.com", gitlab: "https://gitlab.com" };

// The web page of a branch or tag of a hosting repository.
export function referenceWebAddress(provider: HostingProvider, repository: string, name: string): string {
  const encoded = name.split("/").map(encodeURIComponent).join("/");
  return `${WEB_HOSTS[provider]}/${repository}${provider === "github" ? "/tree/" : "/-/tree/"}${encoded}`;
}
