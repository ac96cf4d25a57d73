// The texts of the branch and tag actions: results, questions and refusals.
import type { BranchDeletionPlan } from "./referenceRecords";
import { alsoDeletesRemotes, remoteCopiesDeleted, remoteCopiesNote } from "../sync/remoteReferenceTexts";
import { id7 } from "../common/shownIds";

const commits = (n: number) => (n === 1 ? "commit" : "commits");

export const createdBranchMessage = (branch: string, commit: string, checkedOut: boolean): string =>
  checkedOut ? `Created and checked out ${branch} at ${id7(commit)}.` : `Created branch ${branch} at ${id7(commit)}.`;
export const createBranchPrompt = (commit: string): string => `Create a branch at ${id7(commit)}. Branch name:`;
export const createTagPrompt = (commit: string): string => `Create a tag at ${id7(commit)}. Tag name:`;
export const alreadyExistsEnding = (branch: string): string => `local branch \`${branch}\` already exists`;
export const resetBannerText = (branch: string, commit: string): string => `Local branch ${branch} already exists. Reset it to ${id7(commit)}?`;
export const resetBranchMessage = (branch: string, commit: string): string => `Reset ${branch} to ${id7(commit)}.`;
export const renamedBranchMessage = (branch: string, newBranch: string): string => `Renamed local branch ${branch} to ${newBranch}.`;
export const upstreamMessage = (branch: string, upstream: string | null): string =>
  upstream ? `Set ${branch} upstream to ${upstream}.` : `Cleared upstream for ${branch}.`;

/** The sidebar's upstream prompt. */
export function upstreamPrompt(branch: string, suggested: string | null, unknown: boolean): string {
  const lines = [`Set upstream for ${branch}.`];
  if (suggested) lines.push(`Upstream: ${unknown ? "[new] " : ""}${suggested}`);
  lines.push("Use remote/branch, or leave blank to clear the upstream:");
  return lines.join("\n");
}

export const resolvedTagNote = (input: string, resolved: string): string => `Resolved ${input} to ${resolved}.`;
export const resolvedTagOnEnterNote = (input: string, resolved: string): string => `Resolved ${input} to ${resolved}. Press Enter to create it.`;
export const createdTagMessage = (tag: string): string => `Created tag ${tag}.`;
export const renamedTagMessage = (tag: string, newTag: string): string => `Renamed tag ${tag} to ${newTag}.`;
export const deleteTagQuestion = (tag: string, commit: string): string =>
  `Delete tag ${tag} from ${id7(commit)}?\n\nThis removes the local tag reference. The commit itself will not be deleted.`;
export const deletedTagMessage = (tag: string): string => `Deleted tag ${tag}.`;

export const CHECKED_OUT_REFUSAL = (branch: string): string => `Cannot delete ${branch} because it is currently checked out.`;
export const REPOSITORY_CHANGED = "Repository changed; review the branch deletion again.";
export const BRANCH_CHANGED = "Branch changed; review the branch deletion again.";

export function deleteWorktreeBannerText(plan: BranchDeletionPlan, remotes: readonly string[] = []): string {
  const worktree = plan.worktree!;
  let text = `Delete branch ${plan.branch} and its worktree ${worktree.name}? The folder ${worktree.path} will be deleted.`;
  if (!plan.mergedIntoHead) text += ` This branch has ${plan.uniqueCommits} ${commits(plan.uniqueCommits)} not merged into HEAD.`;
  const ignored = plan.ignoredWorktreeFiles ?? [];
  if (ignored.length > 0) text += ` Ignored files in it will be deleted too: ${ignored.join(", ")}.`;
  text += remoteCopiesNote(remotes);
  return `${text}\nDirty or locked worktrees will not be removed.`;
}

export interface DeleteDialog {
  title: string;
  text: string;
  okLabel: string;
}

export function deleteBranchDialog(plan: BranchDeletionPlan, remotes: readonly string[] = []): DeleteDialog {
  const merged = plan.mergedIntoHead;
  const state = merged
    ? "This branch is merged into HEAD."
    : `This branch has ${plan.uniqueCommits} ${commits(plan.uniqueCommits)} not merged into HEAD.`;
  const all = remotes.length > 0;
  return {
    title: merged ? "Delete local branch" : "Force delete local branch",
    text: `${state} Deleting it will remove the local branch reference at ${id7(plan.target)}.\n\n${alsoDeletesRemotes(plan.branch, remotes)}`,
    okLabel: merged ? (all ? "Delete all" : "Delete branch") : all ? "Force delete all" : "Force delete",
  };
}

export const deletedBranchMessage = (branch: string, worktreePath: string | null, remoteCopies = 0): string =>
  `Deleted local branch ${branch}${worktreePath ? ` and worktree ${worktreePath}` : ""}${remoteCopiesDeleted(remoteCopies)}.`;

/** What the confirmation was shown and must still hold when the user confirms. */
export const planKey = (plan: BranchDeletionPlan): string =>
  JSON.stringify([plan.target, plan.current, plan.worktree?.path ?? null, plan.deletionPath, plan.uniqueCommits, plan.mergedIntoHead]);

/**
 * Why "Go to branch head" found no row: the history's roots leave a remote branch out when a
 * local branch has its name, unless the filter names remote branches.
 */
export function notInHistoryMessage(reference: { name: string; kind: string }, commit: string, localBranches: readonly string[]): string {
  const at = `${reference.name} (${id7(commit)})`;
  const cut = reference.kind === "remote" ? reference.name.indexOf("/") : -1;
  const branch = cut > 0 ? reference.name.slice(cut + 1) : null;
  if (branch !== null && localBranches.includes(branch)) {
    return `${at} is not in the history, which shows the local branch ${branch} in place of its remote copy. Filter by remote:${reference.name} to show it.`;
  }
  return `${at} is not in the history the current filter shows.`;
}
