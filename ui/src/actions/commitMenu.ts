// The commit context menu's entries, in their order, with when each is enabled. Later actions
// add their entries here; the menu component only draws and dispatches them.
import type { StashEntry } from "../history/types";
import type { ReferenceMenuAction } from "../sidebar/referenceMenus";
import type { ResetMode } from "./actionRecords";
import { COMMIT_MENU_LABEL } from "./commitActions";
import type { MergeRequest } from "./mergeActions";
import type { MergeMode } from "./mergeRecords";
import { CURRENT_BRANCH } from "./mergeTexts";
import { rebaseOntoSourceEntry, type RebaseMenuAction } from "./rebaseMenu";
import { checkoutCommitEntry } from "../sync/syncMenuItems";
import { shownName } from "../common/shownNames";
import { MOVE_CHANGES_LABEL, type MoveDestination } from "../worktrees/moveChanges";

export type CommitMenuAction =
  | { kind: "compare"; target: string }
  | { kind: "goToStash"; stash: StashEntry }
  | { kind: "changeStash"; change: "apply" | "pop" | "delete"; stash: StashEntry }
  | { kind: "renameStash"; stash: StashEntry }
  | { kind: "stashChanges" }
  | { kind: "discardAllChanges" }
  | { kind: "moveChangesToWorktree"; destination: MoveDestination }
  | { kind: "cherryPick"; commit: string }
  | { kind: "cherryPickSelection"; commits: string[] }
  | { kind: "revert"; commit: string }
  /** `label` names the target in the texts: a branch from its menu, else "this commit". */
  | { kind: "reset"; target: string; mode: ResetMode; label?: string }
  | { kind: "merge"; request: MergeRequest; mode: MergeMode }
  | { kind: "mergePreview"; request: MergeRequest }
  | { kind: "fastForward"; target: string; label: string }
  | RebaseMenuAction
  | { kind: "createWorktreeAtCommit"; commit: string }
  | { kind: "dropCommit"; commit: string }
  /** `commits` in row order. */
  | { kind: "squashSelection"; commits: string[] }
  /** Recomposition's own steps on one commit. */
  | { kind: "editDuringRebase"; commit: string }
  | { kind: "rewordCommit"; commit: string }
  | ReferenceMenuAction;

export interface CommitMenuEntry {
  label: string;
  /** A second line under the label that says what the entry acts on. */
  detail?: string;
  enabled: boolean;
  /** The entry's tooltip. */
  title?: string;
  action?: CommitMenuAction;
  submenu?: CommitMenuEntry[];
}

export interface CommitMenuContext {
  commit: string;
  /** The focused commit and the selected commit set of the shared selection. */
  focusedCommit: string | null;
  selectedCommits: ReadonlySet<string>;
  /** Commit row ids in the order the list shows them. */
  commitRows: readonly string[];
  pending: boolean;
  /** The row's first local branch, else its first remote branch; null when it has none. */
  mergeSource?: MergeSource | null;
  /** The checked-out branch's name; null on a detached or unborn HEAD. */
  checkedOutBranch?: string | null;
  headCommit?: string | null;
  /** A recomposition session is running on the checked-out branch. */
  recomposing?: boolean;
}

export interface MergeSource {
  name: string;
  local: boolean;
}

/** Which of the modes that need the destination checked out a merge submenu offers. */
export interface MergeSubmenuOptions {
  rebaseAndMerge: boolean;
  intoWorkingTree: boolean;
}

/** A merge submenu's modes, in order, each merging the request at once, and "Preview". */
export function mergeSubmenu(request: MergeRequest, options: MergeSubmenuOptions, pending: boolean): CommitMenuEntry[] {
  const modes: [MergeMode, string, boolean][] = [
    ["default", "Merge (try fast-forward)", true],
    ["noFastForward", "Merge commit", true],
    ["rebaseAndMerge", "Rebase and merge", options.rebaseAndMerge],
    ["squashMerge", "Squash merge", true],
    ["intoWorkingTree", "Into working tree", options.intoWorkingTree],
  ];
  return [
    ...modes.filter(([, , shown]) => shown).map(([mode, label]): CommitMenuEntry => ({ label, enabled: !pending, action: { kind: "merge", request, mode } })),
    { label: "Preview", enabled: !pending, action: { kind: "mergePreview", request } },
  ];
}

export const mergeSubmenuLabel = (destination: string | null): string => `Merge into ${destination ?? CURRENT_BRANCH}`;

const RESET_MODES: readonly [ResetMode, string][] = [
  ["hard", "Hard"],
  ["mixed", "Mixed (unstage changes)"],
  ["soft", "Soft (keep changes)"],
];

/** The selected commit rows in row order. */
const selectedRows = (context: CommitMenuContext): string[] => context.commitRows.filter((id) => context.selectedCommits.has(id));

/** The selected commits in row order when the clicked one is among two or more, else none. */
export function pickedSelection(context: CommitMenuContext): string[] | null {
  if (context.selectedCommits.size < 2 || !context.selectedCommits.has(context.commit)) return null;
  const inRows = selectedRows(context);
  return inRows.length >= 2 ? inRows : null;
}

export function commitMenuEntries(context: CommitMenuContext): CommitMenuEntry[] {
  const { commit, pending } = context;
  const selection = pickedSelection(context);
  const branch = !!context.checkedOutBranch;
  const squashed = selectedRows(context);
  return [
    ...(context.recomposing ? recompositionEntries(commit, !pending && branch) : []),
    {
      label: "Compare diff",
      enabled: context.focusedCommit !== null && context.focusedCommit !== commit,
      action: { kind: "compare", target: commit },
    },
    ...mergeEntries(context),
    ...rebaseOntoSourceEntry(context.mergeSource, context.checkedOutBranch ?? null, pending),
    { label: "Squash selected commits", enabled: !pending && squashed.length >= 2, action: { kind: "squashSelection", commits: squashed } },
    {
      label: "Fast-forward to this commit",
      enabled: !pending && !!context.checkedOutBranch && commit !== context.headCommit,
      action: { kind: "fastForward", target: commit, label: context.mergeSource?.name ?? COMMIT_MENU_LABEL },
    },
    checkoutCommitEntry(commit, pending),
    selection
      ? { label: `Cherry-pick ${selection.length} commits`, enabled: !pending, action: { kind: "cherryPickSelection", commits: selection } }
      : { label: "Cherry-pick commit", enabled: !pending, action: { kind: "cherryPick", commit } },
    { label: "Revert commit", enabled: !pending, action: { kind: "revert", commit } },
    { label: "Drop commit", enabled: !pending && branch, action: { kind: "dropCommit", commit } },
    {
      label: "Reset to commit",
      enabled: !pending,
      submenu: RESET_MODES.map(([mode, label]) => ({ label, enabled: !pending, action: { kind: "reset", target: commit, mode } })),
    },
    ...creationEntries(commit, pending, true),
  ];
}

const recompositionEntries = (commit: string, enabled: boolean): CommitMenuEntry[] => [
  { label: "Edit commit during rebase", enabled, action: { kind: "editDuringRebase", commit } },
  { label: "Reword commit", enabled, action: { kind: "rewordCommit", commit } },
];

// The merge submenu of a row whose branch is not the checked-out one: into the checked-out
// branch, so every mode is allowed ("Rebase and merge" only for a local branch).
function mergeEntries(context: CommitMenuContext): CommitMenuEntry[] {
  const source = context.mergeSource;
  if (!source || source.name === context.checkedOutBranch) return [];
  const request = { source: source.name, destination: null };
  const options = { rebaseAndMerge: source.local, intoWorkingTree: true };
  return [{ label: mergeSubmenuLabel(context.checkedOutBranch ?? null), enabled: !context.pending, submenu: mergeSubmenu(request, options, context.pending) }];
}

/** "Create branch" and "Create tag" at a commit: in the commit menu and the recovery menu alike; the commit menu also makes a worktree there. */
const creationEntries = (commit: string, pending: boolean, worktree = false): CommitMenuEntry[] => [
  { label: "Create branch", enabled: !pending, action: { kind: "createBranch", commit } },
  ...(worktree ? [{ label: "Create worktree here", enabled: !pending, action: { kind: "createWorktreeAtCommit" as const, commit } }] : []),
  { label: "Create tag", enabled: !pending, action: { kind: "createTag", commit } },
];

/** The menu of a stash, in the sidebar and on its graph row; all of it waits while a command runs. */
export function stashMenuEntries(stash: StashEntry, pending: boolean): CommitMenuEntry[] {
  return [
    { label: "Go to stash", enabled: !pending, action: { kind: "goToStash", stash } },
    { label: "Rename stash", enabled: !pending, action: { kind: "renameStash", stash } },
    { label: "Apply stash", enabled: !pending, action: { kind: "changeStash", change: "apply", stash } },
    { label: "Pop stash", enabled: !pending, action: { kind: "changeStash", change: "pop", stash } },
    { label: "Delete stash", enabled: !pending, action: { kind: "changeStash", change: "delete", stash } },
  ];
}

/** The move submenu: one entry per other worktree, a stale one shown but not offered. */
function moveChangesEntry(destinations: readonly MoveDestination[], pending: boolean): CommitMenuEntry {
  if (destinations.length === 0) return { label: MOVE_CHANGES_LABEL, enabled: false, title: "This repository has no other worktree" };
  return {
    label: MOVE_CHANGES_LABEL,
    enabled: !pending,
    submenu: destinations.map((destination) => ({
      label: shownName(destination.name),
      detail: destination.unavailable ? "Unavailable" : shownName(destination.path),
      enabled: !pending && !destination.unavailable,
      action: { kind: "moveChangesToWorktree", destination },
    })),
  };
}

/** The draft row's menu (at HEAD): branch, move to another worktree, stash, discard. */
export function draftMenuEntries(pending: boolean, head: string | null = null, destinations: readonly MoveDestination[] = []): CommitMenuEntry[] {
  const create: CommitMenuEntry[] = head ? [{ label: "Create branch", enabled: !pending, action: { kind: "createBranch", commit: head } }] : [];
  return [
    ...create,
    moveChangesEntry(destinations, pending),
    { label: "Stash changes", enabled: !pending, action: { kind: "stashChanges" } },
    { label: "Discard all changes", enabled: !pending, action: { kind: "discardAllChanges" } },
  ];
}

/**
 * A lost commit's menu, in its recovery-only form: the commit is in no ref, so only the entries
 * that bring it back (and exist so far) are offered.
 */
export function reflogMenuEntries(commit: string, pending: boolean): CommitMenuEntry[] {
  return [
    checkoutCommitEntry(commit, pending),
    { label: "Cherry-pick commit", enabled: !pending, action: { kind: "cherryPick", commit } },
    ...creationEntries(commit, pending),
  ];
}

/**
 * A branch menu's merge entries, for a branch that is not the checked-out one: the selected
 * branch into the checked-out one, and (for a local branch, with a branch checked out) the
 * checked-out branch into the selected one, which leaves out the modes that need it checked out.
 */
export function branchMergeEntries(selected: MergeSource, checkedOutBranch: string | null, pending: boolean): CommitMenuEntry[] {
  if (selected.name === checkedOutBranch) return [];
  const entries: CommitMenuEntry[] = [
    {
      label: "Merge selected branch into checked out",
      enabled: !pending,
      submenu: mergeSubmenu({ source: selected.name, destination: null }, { rebaseAndMerge: selected.local, intoWorkingTree: true }, pending),
    },
  ];
  if (selected.local && checkedOutBranch !== null) {
    entries.push({
      label: "Merge checked out branch into selected",
      enabled: !pending,
      submenu: mergeSubmenu({ source: checkedOutBranch, destination: selected.name }, { rebaseAndMerge: false, intoWorkingTree: false }, pending),
    });
  }
  return entries;
}
