// What the planned commit actions say: the confirmations built from a plan, the notices that
// end a flow before anything runs, and the result messages.
import type { CherryPickPlan, CherryPickSelectionPlan, ResetMode, ResetPlan, RevertPlan } from "./actionRecords";
import { mainlineLabel } from "./mainline";
import { commitPreview, counted, fileSummary, id7, paragraphs, pathPreview } from "./previews";

/** The paths a clean-tree notice lists before "...and {n} more". */
export const DIRTY_NOTICE_LIMIT = 10;

const DIRTY_BY_MODE: Record<ResetMode, string> = {
  hard: "Hard reset will discard tracked working tree changes. Untracked files may remain:",
  mixed: "Mixed reset keeps tracked file contents but resets the index. Existing staged changes become unstaged:",
  soft: "Soft reset keeps existing working tree and index changes:",
};

/** What each mode of reset changes: the confirmation's consequence line. */
export const RESET_EFFECT: Record<ResetMode, string> = {
  hard: "Hard reset updates the branch, index, and working tree.",
  mixed: "Mixed reset updates the branch and index, leaving file contents as unstaged changes.",
  soft: "Soft reset updates only the branch, keeping changes staged.",
};

export function resetConfirmation(plan: ResetPlan, label: string, mode: ResetMode): string {
  const moved = plan.targetReachableFromHead
    ? [`${counted(plan.commitCount, "commit")} will move out of branch history:`, ...commitPreview(plan.commits, plan.commitCount)]
    : `The selected commit is not an ancestor of HEAD. This will move the current branch to ${id7(plan.target)}.`;
  const dirty = plan.dirtyPaths.length > 0 ? [DIRTY_BY_MODE[mode], ...pathPreview(plan.dirtyPaths)] : null;
  return paragraphs(
    `Reset current branch to ${label} (${id7(plan.target)}) using --${mode}?`,
    plan.subject,
    moved,
    filesBlock(plan, plan.fileCount),
    dirty,
    RESET_EFFECT[mode],
    `Recovery: ${plan.recoveryCommand}`,
  );
}

export const resetMessage = (label: string, result: string, recoveryCommand: string): string =>
  `Reset current branch to ${label} (${id7(result)}). Recovery: ${recoveryCommand}`;

// The reset's plan lists the first files only and counts them all; the others list them all.
function filesBlock(plan: { files: readonly { path: string }[]; additions: number; deletions: number }, count = plan.files.length): string[] {
  const paths = plan.files.map((file) => file.path);
  return [fileSummary(count, plan.additions, plan.deletions), ...pathPreview(paths, undefined, count)];
}

/** The notice of a revert or cherry-pick of one commit when the working tree is not clean. */
export function dirtyTreeNotice(action: "Revert" | "Cherry-pick", dirtyPaths: readonly string[]): string {
  return paragraphs(`${action} requires a clean working tree.`, [
    "Commit or stash these paths first:",
    ...pathPreview(dirtyPaths, DIRTY_NOTICE_LIMIT),
  ]);
}

export const notRevertibleNotice = (commit: string): string =>
  `Commit ${id7(commit)} is not part of the checked-out history and cannot be reverted here.`;

export const alreadyReachableNotice = (commit: string): string => `Commit ${id7(commit)} is already reachable from HEAD.`;

export function revertConfirmation(plan: RevertPlan): string {
  return paragraphs(
    `Revert the changes from ${id7(plan.commit)}?${mainlineLabel(plan.mainline, plan.parents)}`,
    plan.subject,
    revertConsequence(plan),
    [`Original change: +${plan.additions} -${plan.deletions}`, ...pathPreview(plan.files.map((file) => file.path))],
  );
}

export const revertConsequence = (plan: RevertPlan): string => `This creates a new commit that reverses ${counted(plan.files.length, "changed file")}.`;

export const revertMessage = (commit: string, result: string): string => `Reverted ${id7(commit)} as ${id7(result)}.`;

export function cherryPickConfirmation(plan: CherryPickPlan): string {
  return paragraphs(`Cherry-pick ${id7(plan.commit)} onto HEAD?${mainlineLabel(plan.mainline, plan.parents)}`, plan.subject, filesBlock(plan));
}

export const cherryPickMessage = (commit: string, result: string): string => `Cherry-picked ${id7(commit)} as ${id7(result)}.`;

export const SELECTION_DIRTY_NOTICE = "Cherry-pick requires a clean working tree. Commit or stash your changes first.";

export const SELECTION_CONSEQUENCE = "The source branches stay unchanged. Conflicts pause the sequence for resolution.";

export function selectionConfirmation(plan: CherryPickSelectionPlan): string {
  return paragraphs(
    `Cherry-pick ${plan.commits.length} commits onto the checked-out branch?`,
    plan.commits.map((commit) => `${id7(commit.commit)} ${commit.subject}`),
    SELECTION_CONSEQUENCE,
  );
}

export const selectionMessage = (count: number): string => `Cherry-picked ${count} commits.`;
