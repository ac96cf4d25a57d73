// Where a link in an agent's reply leads. Only web addresses go to the browser; a file of the
// conversation's repository opens in the review; any other local path is only revealed in the
// file manager, never opened, because a reply can be steered by what the agent read and opening
// a file can run it. Everything else is refused.
import type { AgentKind } from "../workspace/agentWorkspaceTypes";
import { AGENT_NAMES } from "./agentNames";

export type LinkTarget =
  | { kind: "web"; url: string }
  | { kind: "repositoryFile"; path: string; line: number | null; column: number | null }
  | { kind: "localFile"; path: string }
  | { kind: "anchor" }
  | { kind: "unsupported" };

export const unopenableLinkText = (agent: AgentKind): string => `File links from ${AGENT_NAMES[agent]} are not openable from this view yet.`;

const LINE_SUFFIX = /:(\d+)(?::(\d+))?$/;
const SCHEME = /^[a-z][a-z0-9+.-]*:/i;
const DRIVE = /^[a-z]:[\\/]/i;

const isAbsolute = (path: string): boolean => path.startsWith("/") || DRIVE.test(path) || path.startsWith("\\\\");

/** The local path of a file: URL without a host (or with "localhost"), else null. */
export function fileUrlPath(href: string): string | null {
  let url: URL;
  try {
    url = new URL(href);
  } catch {
    return null;
  }
  if (url.protocol !== "file:" || (url.hostname !== "" && url.hostname.toLowerCase() !== "localhost")) return null;
  let path: string;
  try {
    path = decodeURIComponent(url.pathname);
  } catch {
    return null;
  }
  // "file:///C:/x" names the drive path "C:/x".
  return /^\/[a-z]:\//i.test(path) ? path.slice(1) : path;
}

/** A repository-relative path without "..", ".", "~/", backslashes or an absolute start; else null. */
function repositoryRelative(path: string): string | null {
  const trimmed = path.replace(/^(?:\.\/)+/, "");
  if (trimmed === "" || trimmed.includes("\\") || isAbsolute(trimmed) || trimmed.startsWith("~/")) return null;
  const segments = trimmed.split("/");
  if (segments.some((segment) => segment === "" || segment === "." || segment === "..")) return null;
  return trimmed;
}

function decoded(path: string): string {
  try {
    return decodeURIComponent(path);
  } catch {
    return path;
  }
}

const withoutTrailingSlash = (path: string): string => (path.length > 1 ? path.replace(/[\\/]+$/, "") : path);

export function linkTarget(href: string, repositoryPath: string): LinkTarget {
  const raw = href.trim();
  if (raw === "") return { kind: "unsupported" };
  if (raw.startsWith("#")) return { kind: "anchor" };
  if (/^https?:\/\//i.test(raw)) {
    try {
      return { kind: "web", url: new URL(raw).href };
    } catch {
      return { kind: "unsupported" };
    }
  }
  let path: string;
  if (/^file:/i.test(raw)) {
    const local = fileUrlPath(raw);
    if (local === null) return { kind: "unsupported" };
    path = local;
  } else {
    // Rendered links are percent-encoded.
    path = decoded(raw.replace(/[?#].*$/, ""));
  }
  const suffix = LINE_SUFFIX.exec(path);
  const line = suffix ? Number(suffix[1]) : null;
  const column = suffix?.[2] !== undefined ? Number(suffix[2]) : null;
  if (suffix) path = path.slice(0, suffix.index);
  if (path === "") return { kind: "unsupported" };
  if (isAbsolute(path)) {
    const root = withoutTrailingSlash(repositoryPath);
    if (root !== "" && path.startsWith(`${root}/`)) {
      const inside = repositoryRelative(path.slice(root.length + 1));
      if (inside !== null) return { kind: "repositoryFile", path: inside, line, column };
    }
    return { kind: "localFile", path };
  }
  if (SCHEME.test(path) && !DRIVE.test(path)) return { kind: "unsupported" };
  const inside = repositoryRelative(path);
  return inside === null ? { kind: "unsupported" } : { kind: "repositoryFile", path: inside, line, column };
}
