// The branch menu's checkout, pull, push and reset-to-upstream entries, and what choosing one
// starts.
import type { CommitMenuEntry } from "../actions/commitMenu";
import type { ReferenceEntry } from "../ipc/generated/commandResults";
import type { ReferenceMenuContext, ReferenceMenuItem } from "../sidebar/referenceMenus";
import { NO_UPSTREAM_CANDIDATE, PULL_NEEDS_UPSTREAM, pullEntryTitle } from "./syncTexts";

export type SyncMenuAction =
  | { kind: "checkout"; branch: string; remote: string | null }
  | { kind: "pullRemote"; remote: string; branch: string }
  | { kind: "pullLocal"; branch: string; upstream: string }
  | { kind: "push"; branch: string; remotes: string[]; all: boolean }
  | { kind: "forcePush"; branch: string; remotes: string[] }
  | { kind: "resetToUpstream"; branch: string; upstream: string }
  | { kind: "checkoutCommit"; commit: string }
  | { kind: "stackPush"; branch: string; remote: string }
  | { kind: "pushTag"; tag: string }
  | { kind: "pushTagsOnCommit"; commit: string }
  | { kind: "deleteRemoteTag"; tag: string; remotes: string[] }
  | { kind: "removeTagEverywhere"; tag: string; localCommit: string | null; remotes: string[] }
  | { kind: "deleteRemoteBranches"; branch: string; remotes: string[] };

const entry = (label: string, enabled: boolean, run: SyncMenuAction, title?: string): CommitMenuEntry => ({
  label,
  enabled,
  action: { kind: "sync", run },
  ...(title ? { title } : {}),
});

const REMOTE_PREFIX = "refs/remotes/";

/** A remote-tracking entry's remote and branch, from its full name. */
export function remoteBranchOf(reference: ReferenceEntry): { remote: string; branch: string } | null {
  if (!reference.fullName.startsWith(REMOTE_PREFIX)) return null;
  const name = reference.fullName.slice(REMOTE_PREFIX.length);
  const slash = name.indexOf("/");
  if (slash <= 0 || slash === name.length - 1) return null;
  return { remote: name.slice(0, slash), branch: name.slice(slash + 1) };
}

/** What activating a branch checks out: a remote entry through "origin" when it has it, else its first remote. */
export function checkoutTarget(reference: ReferenceEntry): { branch: string; remote: string | null } | null {
  if (reference.kind === "branch") return { branch: reference.displayName, remote: null };
  if (reference.kind !== "remote") return null;
  const own = remoteBranchOf(reference);
  if (!own) return null;
  const remote = reference.remoteNames.includes("origin") ? "origin" : (reference.remoteNames[0] ?? own.remote);
  return { branch: own.branch, remote };
}

/** The upstreams a local branch can be reset to: its upstream, then each remote's branch of its name. */
export function upstreamCandidates(reference: ReferenceEntry): string[] {
  const found = [reference.upstream, ...reference.remoteNames.map((remote) => `${remote}/${reference.displayName}`)]
    .filter((name): name is string => name !== null && name !== "")
    .map((name) => name.replace(/^refs\/remotes\//, "").replace(/^remotes\//, ""));
  return [...new Set(found)];
}

const isLocal = (context: ReferenceMenuContext) => context.entry.kind === "branch";

export const pullItem: ReferenceMenuItem = ({ entry: reference, pending }) => {
  if (reference.kind === "remote") {
    const own = remoteBranchOf(reference);
    return own ? entry(`Pull ${own.remote}/${own.branch}`, !pending, { kind: "pullRemote", ...own }) : null;
  }
  if (reference.kind !== "branch") return null;
  const branch = reference.displayName;
  if (!reference.upstream) return { label: "Pull", enabled: false, title: PULL_NEEDS_UPSTREAM };
  // The listing does not say which worktree has a branch checked out: the title says the common case.
  return entry("Pull", !pending, { kind: "pullLocal", branch, upstream: reference.upstream }, pullEntryTitle(branch, reference.upstream, false));
};

/** "Push {branch}": plain and with lease, to its one remote, or to each and all of several. */
export const pushItem: ReferenceMenuItem = (context) => {
  if (!isLocal(context)) return null;
  const branch = context.entry.displayName;
  const remotes = context.entry.remoteNames.length > 0 ? [...context.entry.remoteNames] : [...(context.remotes ?? [])];
  const enabled = !context.pending;
  // A stack goes to one remote: there is no "all remotes" entry for it.
  const submenu: CommitMenuEntry[] =
    remotes.length <= 1
      ? [
          entry("Push", enabled, { kind: "push", branch, remotes, all: false }),
          entry("Force push (with lease)", enabled, { kind: "forcePush", branch, remotes }),
          ...remotes.map((remote) => entry("Force push with rebased ancestors", enabled, { kind: "stackPush", branch, remote })),
        ]
      : [
          ...remotes.map((remote) => entry(`Push to ${remote}`, enabled, { kind: "push", branch, remotes: [remote], all: false })),
          entry("Push to all remotes", enabled, { kind: "push", branch, remotes, all: true }),
          ...remotes.map((remote) => entry(`Force push to ${remote} (with lease)`, enabled, { kind: "forcePush", branch, remotes: [remote] })),
          entry("Force push to all remotes (with lease)", enabled, { kind: "forcePush", branch, remotes }),
          ...remotes.map((remote) => entry(`Force push with rebased ancestors to ${remote}`, enabled, { kind: "stackPush", branch, remote })),
        ];
  return { label: `Push ${branch}`, enabled, submenu };
};

export const switchItem: ReferenceMenuItem = ({ entry: reference, headBranch, pending }) =>
  reference.kind === "branch"
    ? entry(`Switch to ${reference.displayName}`, !pending && headBranch !== reference.displayName, { kind: "checkout", branch: reference.displayName, remote: null })
    : null;

export const resetToUpstreamItem: ReferenceMenuItem = ({ entry: reference, pending }) => {
  if (reference.kind !== "branch") return null;
  const branch = reference.displayName;
  const candidates = upstreamCandidates(reference);
  if (candidates.length === 0) return { label: "Reset to upstream", enabled: false, title: NO_UPSTREAM_CANDIDATE };
  if (candidates.length === 1) return entry("Reset to upstream", !pending, { kind: "resetToUpstream", branch, upstream: candidates[0] }, candidates[0]);
  return {
    label: "Reset to upstream",
    enabled: !pending,
    submenu: candidates.map((upstream) => entry(upstream, !pending, { kind: "resetToUpstream", branch, upstream })),
  };
};

/** "Checkout detached HEAD" of the commit menu. */
export const checkoutCommitEntry = (commit: string, pending: boolean): CommitMenuEntry =>
  entry("Checkout detached HEAD", !pending, { kind: "checkoutCommit", commit });

// ---- Tags and branches on remotes ------------------------------------------------------------

/** The remotes a tag entry is known on. */
const holders = (reference: ReferenceEntry): string[] => [...reference.remoteNames];

export const pushTagItem: ReferenceMenuItem = ({ entry: reference, pending }) =>
  reference.local ? entry("Push tag…", !pending, { kind: "pushTag", tag: reference.displayName }) : null;

// Offered when the listing shows more than one tag on the tag's commit; the backend lists them again.
export const pushTagsOnCommitItem: ReferenceMenuItem = ({ entry: reference, pending, tagsOnCommit = 0 }) =>
  reference.local && tagsOnCommit > 1
    ? entry("Push tags on commit…", !pending, { kind: "pushTagsOnCommit", commit: reference.peeledTarget ?? reference.target })
    : null;

export const removeRemoteTagItem: ReferenceMenuItem = ({ entry: reference, pending, remotes = [] }) =>
  !reference.local || remotes.length > 0
    ? entry("Remove remote tag…", !pending, { kind: "deleteRemoteTag", tag: reference.displayName, remotes: holders(reference) })
    : null;

export const removeTagEverywhereItem: ReferenceMenuItem = ({ entry: reference, pending, remotes = [] }) =>
  !reference.local || remotes.length > 0
    ? entry("Remove tag everywhere", !pending, {
        kind: "removeTagEverywhere",
        tag: reference.displayName,
        localCommit: reference.local ? (reference.peeledTarget ?? reference.target) : null,
        remotes: holders(reference),
      })
    : null;

/** A branch entry's name without its remote, and the remotes that hold it. */
function branchOnRemotes(reference: ReferenceEntry): { branch: string; remotes: string[] } {
  const own = reference.kind === "remote" ? remoteBranchOf(reference) : null;
  return { branch: own?.branch ?? reference.displayName, remotes: [...reference.remoteNames] };
}

/** The remote entries of the "Delete branch" submenu; `local` adds the entry that takes both. */
export function remoteDeletionEntries(reference: ReferenceEntry, pending: boolean): CommitMenuEntry[] {
  const { branch, remotes } = branchOnRemotes(reference);
  const entries = remotes.map((remote) => entry(`Remote branch on ${remote}`, !pending, { kind: "deleteRemoteBranches", branch, remotes: [remote] }));
  if (remotes.length > 1) entries.push(entry("All remote branches", !pending, { kind: "deleteRemoteBranches", branch, remotes }));
  return entries;
}
