// The branch and tag menus' pull requests and pages on the hosting services.
import type { CommitMenuEntry } from "../actions/commitMenu";
import type { ReferenceLink, ReferencePullRequest } from "../hosting/referenceLinks";
import type { ReferenceMenuContext } from "./referenceMenus";

export interface MenuPullRequest {
  number: number;
  title: string;
  branch: string;
  headSha: string;
  url: string;
}

export interface ReferenceHosting {
  links: readonly ReferenceLink[];
  pullRequests: readonly ReferencePullRequest<MenuPullRequest>[];
}

const open = (label: string, url: string): CommitMenuEntry => ({ label, enabled: true, action: { kind: "openHostingUrl", url } });

export function pullRequestLabel({ pull, merged }: ReferencePullRequest<MenuPullRequest>): string {
  return `${merged ? "Merged pull request" : "Pull request"} #${pull.number}: ${pull.title}`;
}

// One entry per pull request and per page; several pages share one submenu.
export function hostingMenuEntries({ hosting }: ReferenceMenuContext): CommitMenuEntry | null {
  if (!hosting) return null;
  const pulls = hosting.pullRequests.map((entry) => open(pullRequestLabel(entry), entry.pull.url));
  const links = hosting.links.map((link) => open(`Open on ${link.label}`, link.url));
  const entries = [...pulls, ...links];
  if (entries.length === 0) return null;
  if (entries.length === 1) return entries[0];
  return { label: "Open on GitHub", enabled: true, submenu: entries };
}

export interface PullRequestMark {
  text: string;
  title: string;
  merged: boolean;
}

/** A branch row's mark: the first of its pull requests, every one named in the title. */
export function pullRequestMark(pulls: readonly ReferencePullRequest<MenuPullRequest>[]): PullRequestMark | null {
  if (pulls.length === 0) return null;
  return { text: `#${pulls[0].pull.number}`, title: pulls.map(pullRequestLabel).join("\n"), merged: pulls[0].merged };
}
