// The commit context menu's entries, in their order, with when each is enabled. Later actions
// add their entries here; the menu component only draws and dispatches them.
import type { ResetMode } from "./actionRecords";

export type CommitMenuAction =
  | { kind: "compare"; target: string }
  | { kind: "cherryPick"; commit: string }
  | { kind: "cherryPickSelection"; commits: string[] }
  | { kind: "revert"; commit: string }
  | { kind: "reset"; target: string; mode: ResetMode };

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
  ];
}
