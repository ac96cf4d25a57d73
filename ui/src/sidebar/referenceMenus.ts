// The branch and tag menus (graph badge or sidebar leaf): a table of named items, each giving
// its entries for the reference or nothing, so later actions add their items in place.
import { branchMergeEntries, type CommitMenuEntry } from "../actions/commitMenu";
import type { ResetMode } from "../actions/actionRecords";
import { branchRebaseSubmenu } from "../actions/rebaseMenu";
import type { ReferenceEntry } from "../ipc/generated/commandResults";
import type { EditorPlacement } from "./referenceEditors";
import { hostingMenuEntries, type ReferenceHosting } from "./referenceHostingItems";
import {
  pullItem,
  pushItem,
  pushTagItem,
  pushTagsOnCommitItem,
  remoteDeletionEntries,
  removeRemoteTagItem,
  removeTagEverywhereItem,
  resetToUpstreamItem,
  switchItem,
  type SyncMenuAction,
} from "../sync/syncMenuItems";

export type ReferenceMenuAction =
  | { kind: "goToCommit"; commit: string; reference: { name: string; kind: ReferenceEntry["kind"] } }
  | { kind: "filterReference"; term: string; replace: boolean }
  | { kind: "copyName"; name: string; what: "branch" | "tag" }
  | { kind: "togglePin"; branch: string }
  | { kind: "renameBranch"; branch: string; target: string; placement: EditorPlacement }
  | { kind: "changeUpstream"; branch: string; target: string; placement: EditorPlacement }
  | { kind: "deleteLocalBranch"; branch: string; remotes: string[] }
  | { kind: "renameTag"; tag: string; target: string; placement: EditorPlacement }
  | { kind: "deleteTag"; tag: string; target: string }
  | { kind: "createBranch"; commit: string }
  | { kind: "createTag"; commit: string }
  | { kind: "sync"; run: SyncMenuAction }
  | { kind: "createWorktreeForBranch"; branch: string; remote: string | null }
  | { kind: "openHostingUrl"; url: string }
  | { kind: "createPullRequest"; branch: string };

export interface ReferenceMenuContext {
  entry: ReferenceEntry;
  placement: EditorPlacement;
  /** The checked-out branch, or null when HEAD is detached or unborn. */
  headBranch: string | null;
  /** The commit the history has selected. */
  selectedCommit: string | null;
  /** Every commit the history has selected, in row order. */
  selectedCommits?: readonly string[];
  pinned: readonly string[];
  pending: boolean;
  /** The repository's remotes, where a branch without remote names is pushed. */
  remotes?: readonly string[];
  /** The branches checked out in the repository's worktrees, as last listed. */
  worktreeBranches?: readonly string[];
  /** How many local tags the listing shows on the entry's commit. */
  tagsOnCommit?: number;
  /** The reference's pull requests and hosting pages. */
  hosting?: ReferenceHosting;
  /** The one GitHub repository the remotes name, where pull requests are created. */
  githubRepository?: string | null;
}

export type ReferenceMenuItem = (context: ReferenceMenuContext) => CommitMenuEntry | null;

const RESET_MODES: readonly [ResetMode, string][] = [
  ["hard", "Hard"],
  ["mixed", "Mixed (unstage changes)"],
  ["soft", "Soft (keep changes)"],
];

/** The commit a reference stands for: a tag's peeled commit, else its target. */
export const referenceCommit = (entry: ReferenceEntry): string => entry.peeledTarget ?? entry.target;
const isLocalBranch = (entry: ReferenceEntry) => entry.kind === "branch";

function filterSubmenu(kind: "branch" | "tag", name: string): CommitMenuEntry {
  const item = (label: string, term: string, replace: boolean): CommitMenuEntry => ({
    label,
    enabled: true,
    action: { kind: "filterReference", term, replace },
  });
  const submenu = [item(`Hide ${kind}`, `-${kind}:${name}`, false), item(`Isolate ${kind}`, `${kind}:${name}`, true)];
  if (kind === "branch") submenu.push(item("Isolate with ancestry", `~branch:${name}`, true));
  return { label: "Filter", enabled: true, submenu };
}

// A branch's merge entries (none for the checked-out branch): the one at `index`, if offered.
function mergeEntry({ entry, headBranch, pending }: ReferenceMenuContext, index: number): CommitMenuEntry | null {
  return branchMergeEntries({ name: entry.displayName, local: isLocalBranch(entry) }, headBranch, pending)[index] ?? null;
}

// A remote entry names "{remote}/{branch}".
function branchAndRemote(entry: ReferenceEntry): { branch: string; remote: string | null } {
  const cut = entry.kind === "remote" ? entry.displayName.indexOf("/") : -1;
  return cut > 0 ? { branch: entry.displayName.slice(cut + 1), remote: entry.displayName.slice(0, cut) } : { branch: entry.displayName, remote: null };
}

// The worktree gets the branch, fetched from the remote of a remote entry.
function worktreeEntry({ entry, pending, worktreeBranches = [] }: ReferenceMenuContext): CommitMenuEntry | null {
  if (entry.kind === "tag") return null;
  const { branch, remote } = branchAndRemote(entry);
  if (worktreeBranches.includes(branch)) return { label: "Branch already has a worktree", enabled: false };
  return { label: "Create worktree here", enabled: !pending, action: { kind: "createWorktreeForBranch", branch, remote } };
}

// "Local branch", a remote entry per remote, and for a local branch with remotes the one that takes all.
function deleteSubmenu({ entry, pending }: ReferenceMenuContext): CommitMenuEntry | null {
  const remote = remoteDeletionEntries(entry, pending);
  if (!isLocalBranch(entry)) return remote.length > 0 ? { label: "Delete branch", enabled: !pending, submenu: remote } : null;
  const local = (label: string, remotes: string[]): CommitMenuEntry => ({
    label,
    enabled: !pending,
    action: { kind: "deleteLocalBranch", branch: entry.displayName, remotes },
  });
  const remotes = [...entry.remoteNames];
  const submenu = [local("Local branch", []), ...remote];
  if (remotes.length > 0) submenu.push(local(remotes.length === 1 ? "All" : "Local and all remotes", remotes));
  return { label: "Delete branch", enabled: !pending, submenu };
}

/** The branch menu's items in order; each is named so another action can add its own beside one. */
export const BRANCH_MENU_ITEMS: [string, ReferenceMenuItem][] = [
  [
    "goToHead",
    ({ entry, selectedCommit }) =>
      referenceCommit(entry) === selectedCommit ? null : {
            label: "Go to branch head",
            enabled: true,
            action: { kind: "goToCommit", commit: referenceCommit(entry), reference: { name: entry.displayName, kind: entry.kind } },
          },
  ],
  ["pull", pullItem],
  ["push", pushItem],
  ["filter", ({ entry }) => filterSubmenu("branch", entry.displayName)],
  ["copyName", ({ entry }) => ({ label: "Copy branch name", enabled: true, action: { kind: "copyName", name: entry.displayName, what: "branch" } })],
  [
    "createPullRequest",
    ({ entry, githubRepository }) =>
      entry.kind !== "tag" && githubRepository ? { label: "Create pull request…", enabled: true, action: { kind: "createPullRequest", branch: branchAndRemote(entry).branch } } : null,
  ],
  ["hosting", hostingMenuEntries],
  ["switchTo", switchItem],
  [
    "pin",
    ({ entry, pinned }) =>
      isLocalBranch(entry)
        ? {
            label: `${pinned.includes(entry.displayName) ? "Unpin" : "Pin"} ${entry.displayName}`,
            enabled: true,
            action: { kind: "togglePin", branch: entry.displayName },
          }
        : null,
  ],
  [
    "rename",
    ({ entry, placement, pending }) =>
      isLocalBranch(entry)
        ? { label: "Rename local branch", enabled: !pending, action: { kind: "renameBranch", branch: entry.displayName, target: entry.target, placement } }
        : null,
  ],
  [
    "upstream",
    ({ entry, placement, pending }) =>
      isLocalBranch(entry)
        ? { label: "Change upstream ref", enabled: !pending, action: { kind: "changeUpstream", branch: entry.displayName, target: entry.target, placement } }
        : null,
  ],
  ["resetToUpstream", resetToUpstreamItem],
  ["mergeSelected", (context) => mergeEntry(context, 0)],
  ["mergeCheckedOut", (context) => mergeEntry(context, 1)],
  [
    "rebase",
    ({ entry, headBranch, selectedCommits, pending }) =>
      branchRebaseSubmenu({ target: { name: entry.displayName, local: isLocalBranch(entry) }, tip: entry.target, checkedOutBranch: headBranch, selectedCommits: selectedCommits ?? [], pending }),
  ],
  ["worktree", worktreeEntry],
  ["delete", deleteSubmenu],
  ["noRemote", ({ entry }) => (entry.kind === "remote" && entry.remoteNames.length === 0 ? { label: "No remote branch is known", enabled: false } : null)],
  [
    "resetCurrent",
    ({ entry, headBranch, pending }) =>
      headBranch !== null && !(isLocalBranch(entry) && entry.displayName === headBranch)
        ? {
            label: `Reset ${headBranch} to ${entry.displayName}`,
            enabled: !pending,
            submenu: RESET_MODES.map(([mode, label]) => ({
              label,
              enabled: !pending,
              action: { kind: "reset", target: entry.target, mode, label: entry.displayName },
            })),
          }
        : null,
  ],
];

const localTag = (item: ReferenceMenuItem): ReferenceMenuItem => (context) => (context.entry.local ? item(context) : null);

export const TAG_MENU_ITEMS: [string, ReferenceMenuItem][] = [
  ["copyName", localTag(({ entry }) => ({ label: "Copy tag name", enabled: true, action: { kind: "copyName", name: entry.displayName, what: "tag" } }))],
  ["hosting", hostingMenuEntries],
  ["pushTag", pushTagItem],
  ["pushTagsOnCommit", pushTagsOnCommitItem],
  [
    "rename",
    localTag(({ entry, placement, pending }) => ({
      label: "Rename tag",
      enabled: !pending,
      action: { kind: "renameTag", tag: entry.displayName, target: entry.target, placement },
    })),
  ],
  ["filter", ({ entry }) => filterSubmenu("tag", entry.displayName)],
  [
    "removeLocal",
    localTag(({ entry, pending }) => ({
      label: "Remove local tag",
      enabled: !pending,
      action: { kind: "deleteTag", tag: entry.displayName, target: referenceCommit(entry) },
    })),
  ],
  ["removeRemote", removeRemoteTagItem],
  ["removeEverywhere", removeTagEverywhereItem],
  ["remoteNote", ({ entry }) => (entry.local ? null : { label: "Remote tag", enabled: false, title: "Remote tags cannot be renamed locally" })],
];

export function referenceMenuEntries(context: ReferenceMenuContext, items = context.entry.kind === "tag" ? TAG_MENU_ITEMS : BRANCH_MENU_ITEMS): CommitMenuEntry[] {
  return items.map(([, item]) => item(context)).filter((entry): entry is CommitMenuEntry => entry !== null);
}
