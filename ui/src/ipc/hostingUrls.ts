// Which hosting repository a remote URL names: scp-like addresses and https, http, ssh and
// git URLs on the public GitHub and GitLab hosts.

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
