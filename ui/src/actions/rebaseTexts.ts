// What the rebase flows say: the selection's confirmation and messages, and the rebase of a
// branch onto a target with its refusals, notice, confirmation and messages.
import type { RebasePlan } from "./rebaseRecords";
import { counted, id7, paragraphs } from "./previews";

/** How a flow names the checked-out branch when it has no name to give. */
export { CURRENT_BRANCH } from "./mergeTexts";

export const selectionRewriteLine = (plan: RebasePlan, branch: string): string =>
  `This rewrites ${branch}'s history. ${plan.targetName} stays unchanged. Published commits may need a force push with lease.`;

export function selectionRebaseConfirmation(plan: RebasePlan, branch: string): string {
  return paragraphs(
    `Rebase ${counted(plan.commits.length, "selected commit")} on ${branch} onto ${plan.targetName}?`,
    selectionRewriteLine(plan, branch),
    plan.commits.map((commit) => `${id7(commit.id)} ${commit.subject}`),
    `Original tip: ${id7(plan.head)}`,
  );
}

export function selectionRebaseMessage(count: number, targetName: string, repositoryState: string): string {
  return repositoryState === "rebase"
    ? "Rebase paused; resolve conflicts to continue, or abort to restore the original branch."
    : `Rebased ${counted(count, "selected commit")} onto ${targetName}.`;
}

export const NO_CHECKED_OUT_BRANCH = "Rebase requires a checked out branch.";

export const otherBranchDirtyRefusal = (dirtyPaths: number): string =>
  `Rebasing another branch requires a clean working tree. Switch to that branch first, or commit or stash ${counted(dirtyPaths, "path")}.`;

export const alreadyBasedNotice = (branch: string, targetName: string): string => `${branch} is already based on ${targetName}.`;

/** The checked-out branch's rebase stashes local changes first and puts them back after it. */
export const autoStashLine = (dirtyPaths: number): string =>
  `${counted(dirtyPaths, "uncommitted path")} will be stashed before the rebase and put back after it.`;

/** `stashed` counts the local changes the rebase of the checked-out branch stashes first. */
export function branchRebaseConfirmation(plan: RebasePlan, branch: string, stashed = 0): string {
  const replayed = plan.kind === "fastForward" || plan.commits.length === 0 ? "No local commits will be replayed." : `This will replay ${counted(plan.commits.length, "local commit")}.`;
  return paragraphs(
    plan.kind === "fastForward" ? `${branch} can fast-forward to ${plan.targetName}.` : `${branch} will be rebased onto ${plan.targetName}.`,
    replayed,
    stashed > 0 ? autoStashLine(stashed) : null,
    `Current tip: ${id7(plan.head)}`,
    `Recovery: git reset --hard ${plan.head}`,
    "Continue?",
  );
}

export function branchRebaseMessage(branch: string, plan: RebasePlan, repositoryState: string): string {
  return repositoryState === "rebase"
    ? `Rebase started for ${branch}; resolve conflicts to continue. Original tip: ${id7(plan.head)}.`
    : `Rebased ${branch} onto ${plan.targetName}. Original tip: ${id7(plan.head)}.`;
}
