// The rebase entries of the menus: "Rebase {branch} onto {source}" on a commit row of another
// branch, and a branch menu's rebase submenu, which moves the selected commits, the checked-out
// branch or the menu's own branch.
import type { CommitMenuEntry, MergeSource } from "./commitMenu";
import { CURRENT_BRANCH } from "./rebaseTexts";
import { counted } from "../common/counts";

export type RebaseMenuAction =
  /** `branch` is a local branch, or CURRENT_BRANCH for what HEAD stands on. */
  | { kind: "rebaseBranch"; branch: string; target: string }
  /** `commits` in row order. */
  | { kind: "rebaseSelection"; commits: string[]; target: string }
  /** The checked-out branch's own history, from its tip: the plan dialog, or a recomposition session. */
  | { kind: "editRebasePlan"; branch: string; tip: string }
  | { kind: "recompose"; branch: string; tip: string };

/** The commit menu's entry beside the merge submenu: the checked-out branch onto the row's branch. */
export function rebaseOntoSourceEntry(source: MergeSource | null | undefined, checkedOutBranch: string | null, pending: boolean): CommitMenuEntry[] {
  if (!source || source.name === checkedOutBranch) return [];
  const branch = checkedOutBranch ?? CURRENT_BRANCH;
  return [{ label: `Rebase ${branch} onto ${source.name}`, enabled: !pending, action: { kind: "rebaseBranch", branch, target: source.name } }];
}

export interface BranchRebaseContext {
  /** The menu's branch: its name as shown, and whether it is a local one. */
  target: MergeSource;
  /** The commit the menu's branch points at. */
  tip?: string;
  checkedOutBranch: string | null;
  /** The commits the history has selected, in row order. */
  selectedCommits: readonly string[];
  pending: boolean;
}

/**
 * A branch menu's rebase submenu. Nothing can be rebased onto the checked-out branch itself:
 * its submenu rewrites the branch's own history instead.
 */
export function branchRebaseSubmenu({ target, tip, checkedOutBranch, selectedCommits, pending }: BranchRebaseContext): CommitMenuEntry | null {
  if (target.local && target.name === checkedOutBranch) return ownHistorySubmenu(target.name, tip ?? null, pending);
  const current = checkedOutBranch ?? CURRENT_BRANCH;
  const entries: CommitMenuEntry[] = [];
  if (selectedCommits.length > 0) {
    entries.push({
      label: `Rebase selected onto ${target.name}`,
      detail: `${counted(selectedCommits.length, "commit")} on ${current}`,
      enabled: !pending,
      action: { kind: "rebaseSelection", commits: [...selectedCommits], target: target.name },
    });
  }
  entries.push({
    label: "Rebase current branch",
    detail: `${current} onto ${target.name}`,
    enabled: !pending,
    action: { kind: "rebaseBranch", branch: current, target: target.name },
  });
  if (target.local && checkedOutBranch !== null) {
    entries.push({
      label: "Rebase selected branch",
      detail: `${target.name} onto ${checkedOutBranch}`,
      enabled: !pending,
      action: { kind: "rebaseBranch", branch: target.name, target: checkedOutBranch },
    });
  }
  return { label: "Rebase", enabled: !pending, submenu: entries };
}

function ownHistorySubmenu(branch: string, tip: string | null, pending: boolean): CommitMenuEntry | null {
  if (tip === null) return null;
  return {
    label: "Rebase",
    enabled: !pending,
    submenu: [
      { label: "Interactive rebase…", detail: "Edit the commit plan before rewriting", enabled: !pending, action: { kind: "editRebasePlan", branch, tip } },
      { label: "Recompose…", detail: "Drag commits directly in the graph", enabled: !pending, action: { kind: "recompose", branch, tip } },
    ],
  };
}
