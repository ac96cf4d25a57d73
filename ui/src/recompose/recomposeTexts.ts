// What a recomposition session says: the banner, its refusals, and the questions of its steps.
import type { PlannedCommit } from "../ipc";
import { counted, paragraphs } from "../actions/previews";

import { id8 } from "../common/shownIds";

export { id8 };

export const bannerText = (branch: string, startTip: string): string =>
  `Reordering commits on ${branch}. Drag to an insertion line; Delete removes a commit. Original ${id8(startTip)}.`;

export const REORDER_DIRTY = "Commit reordering requires a clean working tree. Commit or stash the current changes first.";
export const INTERACTIVE_DIRTY = "Interactive rebase requires a clean working tree. Commit or stash the current changes first.";
export const RESTORE_DIRTY = "Canceling commit reordering requires a clean working tree. Commit or stash the current changes first.";
export const OLDEST_FIXUP = "The oldest branch commit cannot be fixed up because its predecessor is outside this interactive rebase.";

export const mergeTipRefusal = (branch: string, tip: string): string =>
  `Commit reordering does not support merge commits yet: the tip of ${branch} (${id8(tip)}) is a merge commit.`;

/** How the questions name the branch when none is checked out. */
export const THE_CURRENT_BRANCH = "the current branch";

export function reorderConfirmation(source: PlannedCommit, target: PlannedCommit, rewritten: number, branch: string): string {
  const name = (commit: PlannedCommit) => commit.subject || id8(commit.id);
  return paragraphs(`Reorder “${name(source)}” and “${name(target)}”?`, `This rewrites ${counted(rewritten, "commit")} on ${branch}.`);
}

export function interactiveActionConfirmation(action: "fixup" | "edit", selected: readonly PlannedCommit[], rewritten: number): string {
  return paragraphs(
    action === "fixup" ? "Fix up selected commits?" : "Pause to edit commit?",
    selected.map((commit) => `- ${id8(commit.id)} ${commit.subject}`),
    action === "fixup"
      ? "Each selected commit will be folded into the commit immediately before it and its message will be discarded."
      : "Git will pause after applying this commit so you can amend its contents, then continue or abort from the recovery card.",
    `This rewrites ${counted(rewritten, "commit")}.`,
  );
}

export const restoreConfirmation = (branch: string, target: string): string =>
  paragraphs(`Restore ${branch} to its original tip ${id8(target)}?`, "This discards every reorder, drop, squash, and fixup made during this session.");

// The two lines drawn in the graph while reordering: where a dragged commit would land, and the
// branch's base below its commits.
export const DROP_LINE_TAG = "Drop here";
export const BOUNDARY_TAG = "Base";
