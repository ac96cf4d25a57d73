// The commit context menu's entries, in their order, with when each is enabled. Later actions
// add their entries here; the menu component only draws and dispatches them.
import type { StashEntry } from "../history/types";
import type { ReferenceMenuAction } from "../sidebar/referenceMenus";
import type { ResetMode } from "./actionRecords";

export type CommitMenuAction =
  | { kind: "compare"; target: string }
  | { kind: "goToStash"; stash: StashEntry }
  | { kind: "changeStash"; change: "apply" | "pop" | "delete"; stash: StashEntry }
  | { kind: "renameStash"; stash: StashEntry }
  | { kind: "stashChanges" }
  | { kind: "cherryPick"; commit: string }
  | { kind: "cherryPickSelection"; commits: string[] }
  | { kind: "revert"; commit: string }
  /** `label` names the target in the texts: a branch from its menu, else "this commit". */
  | { kind: "reset"; target: string; mode: ResetMode; label?: string }
  | ReferenceMenuAction;

export interface CommitMenuEntry {
  label: string;
  enabled: boolean;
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
}

const RESET_MODES: readonly [ResetMode, string][] = [
  ["hard", "Hard"],
  ["mixed", "Mixed (unstage changes)"],
  ["soft", "Soft (keep changes)"],
];

/** The selected commits in row order when the clicked one is among two or more, else none. */
export function pickedSelection(context: CommitMenuContext): string[] | null {
  if (context.selectedCommits.size < 2 || !context.selectedCommits.has(context.commit)) return null;
  const inRows = context.commitRows.filter((id) => context.selectedCommits.has(id));
  return inRows.length >= 2 ? inRows : null;
}

export function commitMenuEntries(context: CommitMenuContext): CommitMenuEntry[] {
  const { commit, pending } = context;
  const selection = pickedSelection(context);
  return [
    {
      label: "Compare diff",
      enabled: context.focusedCommit !== null && context.focusedCommit !== commit,
      action: { kind: "compare", target: commit },
    },
    selection
      ? { label: `Cherry-pick ${selection.length} commits`, enabled: !pending, action: { kind: "cherryPickSelection", commits: selection } }
      : { label: "Cherry-pick commit", enabled: !pending, action: { kind: "cherryPick", commit } },
    { label: "Revert commit", enabled: !pending, action: { kind: "revert", commit } },
    {
      label: "Reset to commit",
      enabled: !pending,
      submenu: RESET_MODES.map(([mode, label]) => ({ label, enabled: !pending, action: { kind: "reset", target: commit, mode } })),
    },
    ...creationEntries(commit, pending),
  ];
}

/** "Create branch" and "Create tag" at a commit: in the commit menu and the recovery menu alike. */
const creationEntries = (commit: string, pending: boolean): CommitMenuEntry[] => [
  { label: "Create branch", enabled: !pending, action: { kind: "createBranch", commit } },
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

/** The draft row's menu: the entries whose actions exist so far. */
export function draftMenuEntries(pending: boolean, head: string | null = null): CommitMenuEntry[] {
  const create: CommitMenuEntry[] = head ? [{ label: "Create branch", enabled: !pending, action: { kind: "createBranch", commit: head } }] : [];
  return [...create, { label: "Stash changes", enabled: !pending, action: { kind: "stashChanges" } }];
}

/**
 * A lost commit's menu, in its recovery-only form: the commit is in no ref, so only the entries
 * that bring it back (and exist so far) are offered.
 */
export function reflogMenuEntries(commit: string, pending: boolean): CommitMenuEntry[] {
  return [{ label: "Cherry-pick commit", enabled: !pending, action: { kind: "cherryPick", commit } }, ...creationEntries(commit, pending)];
}
