// What checking out, pulling, pushing and the remote settings say to the user, byte for byte,
// and the small decisions that pick between those texts.
import type { BranchCheckoutPlan, BranchCheckoutRelationship, BranchUpstreamResetPlanResult } from "../ipc/generated/commandResults";
import type { BranchCheckoutMode } from "../ipc/generated/commandArguments";
import type { PushPlanView } from "./syncRecords";
import { id7, id8 } from "../common/shownIds";

export const commits = (n: number): string => `${n} commit${n === 1 ? "" : "s"}`;

// ---- Checking out a branch ------------------------------------------------------------------

export const CHECKOUT_STASH_NOTE = "Uncommitted changes will be temporarily stashed before switching, then reapplied on the target branch.";

export interface CheckoutDecision {
  mode: BranchCheckoutMode;
  /** The question asked before the checkout, without the stash note; null checks out at once. */
  confirmation: string | null;
}

const CHECKOUT_MODES: Record<BranchCheckoutRelationship, BranchCheckoutMode> = {
  localOnly: "checkout",
  upToDate: "checkout",
  remoteOnly: "trackRemote",
  fastForward: "fastForward",
  localAhead: "resetToRemote",
  diverged: "resetToRemote",
};

/** How a planned checkout goes on, from how the local branch and the remote one relate. */
export function checkoutDecision(plan: Pick<BranchCheckoutPlan, "branch" | "relationship" | "localAhead" | "remoteAhead">, remote: string | null): CheckoutDecision {
  const { branch, localAhead, remoteAhead } = plan;
  const remoteBranch = remote ? `${remote}/${branch}` : branch;
  const mode = CHECKOUT_MODES[plan.relationship];
  switch (plan.relationship) {
    case "fastForward":
      return {
        mode,
        confirmation: `You already have a local branch named ${branch}. ${remoteBranch} is ${commits(remoteAhead)} ahead. Fast-forward ${branch} to ${remoteBranch} and check it out?`,
      };
    case "localAhead":
      return {
        mode,
        confirmation: `Local ${branch} is ${commits(localAhead)} ahead of ${remoteBranch}. Checking out the remote requires resetting the local branch and discarding those commits. Reset to ${remoteBranch}?`,
      };
    case "diverged":
      return {
        mode,
        confirmation: `Local ${branch} and ${remoteBranch} have diverged (${localAhead} local, ${remoteAhead} remote). Checking out the remote requires resetting the local branch and discarding its unique commits. Reset to ${remoteBranch}?`,
      };
    default:
      return { mode, confirmation: null };
  }
}

export const checkedOutMessage = (branch: string, stashed: boolean): string =>
  stashed ? `Checked out ${branch}; local changes were reapplied.` : `Checked out ${branch}.`;

export const checkoutCommitQuestion = (commit: string): string =>
  `Checkout detached HEAD at ${id7(commit)}?\n\nUncommitted changes will be stashed on the current branch before switching and will not be reapplied automatically.`;

export const checkedOutCommitMessage = (commit: string, stashed: boolean): string =>
  stashed ? `Checked out detached HEAD at ${id7(commit)}; local changes were saved as a stash.` : `Checked out detached HEAD at ${id7(commit)}.`;

export const unavailableWorktreeError = (branch: string, path: string): string =>
  `Branch ${branch} is checked out in unavailable worktree ${path}. Review it in the worktree menu.`;

export type WorktreeSwitchReason = "plain" | "pull-diverged";

export function worktreeSwitchTexts(reason: WorktreeSwitchReason, branch: string, path: string): { title: string; text: string; confirm: string } {
  return reason === "pull-diverged"
    ? {
        title: "Pull blocked by divergence",
        text: `Branch ${branch} has diverged from its remote and cannot be fast-forwarded. Change to ${path} to inspect and resolve the divergence.`,
        confirm: "Change to worktree",
      }
    : { title: "Branch already checked out", text: `Branch ${branch} is already checked out in ${path}. Would you like to jump there?`, confirm: "Switch" };
}

export const noLongerCheckedOutMessage = (branch: string): string =>
  `Branch ${branch} is no longer checked out in that worktree. Select the branch again to check it out.`;

// ---- Resetting a branch to an upstream ------------------------------------------------------

export const NO_UPSTREAM_CANDIDATE = "No upstream is available; configure an upstream or fetch a remote branch first";
export const RESET_IN_OTHER_WORKTREE = "Change to this branch's worktree before resetting it";

export const alreadyAtUpstreamMessage = (branch: string, upstream: string): string => `${branch} is already at ${upstream}.`;

export function upstreamResetQuestion(plan: BranchUpstreamResetPlanResult): string {
  const after = plan.current
    ? " Uncommitted changes will be stashed and reapplied; conflicts retain the stash."
    : " The current checkout is not switched.";
  const removed = `${plan.localAhead} local ${plan.localAhead === 1 ? "commit" : "commits"}`;
  return `Reset ${plan.branch} to ${plan.upstream} (${id8(plan.target)})? ${removed} will be removed from the branch.${after} Recovery: git branch recovered-reset ${plan.head}`;
}

export const upstreamResetMessage = (branch: string, upstream: string, stashed: boolean): string =>
  `Reset ${branch} to ${upstream}.${stashed ? " Local changes were reapplied." : ""}`;

// ---- Pulling --------------------------------------------------------------------------------

export const nothingToPullNotice = (branch: string, n: number, upstream: string): string =>
  `${branch} has ${n} local ${n === 1 ? "commit" : "commits"} not in ${upstream}; there is nothing to pull.`;

export const upToDateWithNotice = (branch: string, upstream: string): string => `${branch} is already up to date with ${upstream}.`;

export const divergedPullMessage = (branch: string, upstream: string, dirty: boolean): string =>
  `${branch} and ${upstream} both have new commits. Rebase your local commits onto the remote changes?` +
  (dirty ? " Uncommitted changes will be temporarily stashed and reapplied." : "");

export const fastForwardedMessage = (branch: string, upstream: string, dirty: boolean): string =>
  dirty ? `Fast-forwarded ${branch} to ${upstream}; local changes were reapplied.` : `Fast-forwarded ${branch} to ${upstream}.`;

export const pullRemoteBranchQuestion = (remote: string, branch: string): string =>
  `Pull ${remote}/${branch} without switching branches?\n\nThis will fetch ${remote}/${branch} and fast-forward the matching local branch. If it is checked out in a worktree, that worktree will be updated, with local changes stashed and reapplied.`;

export const pulledRemoteBranchMessage = (remote: string, branch: string): string => `Pulled ${remote}/${branch}.`;

export const pullLocalBranchQuestion = (branch: string, upstream: string): string =>
  `Pull ${branch} from ${upstream} without switching branches?\n\nThis will fetch the upstream and fast-forward the selected local branch. If it is checked out in a worktree, that worktree will be updated, with local changes stashed and reapplied.`;

export const pulledLocalBranchMessage = (branch: string, upstream: string): string => `Pulled ${branch} from ${upstream}.`;

export const pullEntryTitle = (branch: string, upstream: string, elsewhere: boolean): string =>
  elsewhere
    ? `Fast-forward ${branch} from ${upstream} in its worktree; local changes will be stashed and reapplied`
    : `Fast-forward ${branch} from ${upstream} without switching branches`;

export const PULL_NEEDS_UPSTREAM = "Set an upstream for this branch before pulling it";

// ---- Pushing --------------------------------------------------------------------------------

export const fetchFirstNotice = (remote: string, remoteBranch: string, n: number): string =>
  `${remote}/${remoteBranch} has ${commits(n)} that are not local. Fetch first, then review the push again.`;

export const syncFetchFirstNotice = (remote: string, remoteBranch: string, n: number): string =>
  `${remote}/${remoteBranch} has ${commits(n)} that are not local. Fetch first, then review pull again.`;

export const noCommitsToPushNotice = (branch: string): string => `${branch} has no commits to push.`;

export const pushRecentTagsQuestion = (remote: string): string => `Push recent tags missing on ${remote}?`;

export const recentTagsMessage = (remote: string, output: string): string =>
  output.trim() === "" ? `No recent tags to push to ${remote}.` : `Pushed recent tags to ${remote}.`;

export const updateAndPushMessage = (remote: string, remoteBranch: string, n: number, branch: string): string =>
  `${remote}/${remoteBranch} has ${commits(n)} not in ${branch}. Pull the remote updates, rebase local commits, and push?`;

export function pushQuestion(plan: PushPlanView, withTags: boolean): string {
  const question = plan.willSetUpstream
    ? `Publish ${plan.branch} to ${plan.remote}/${plan.remoteBranch} and set upstream?`
    : `Push ${commits(plan.localAhead)} from ${plan.branch} to ${plan.upstream ?? `${plan.remote}/${plan.remoteBranch}`}?`;
  const tags = withTags ? `\n\nThen push recent tags missing on ${plan.remote}.` : "";
  const command = `git push ${plan.willSetUpstream ? "-u " : ""}${plan.remote} HEAD:${plan.remoteBranch}`;
  return `${question}${tags}\n\nThis will run ${command}.`;
}

export function pushedMessage(plan: PushPlanView, how: { force: boolean; tagsPushed: boolean }): string {
  if (how.tagsPushed) return `Pushed ${plan.branch} and recent tags to ${plan.remote}.`;
  if (how.force) return `Force pushed ${plan.branch} to ${plan.remote}/${plan.remoteBranch} with lease.`;
  if (plan.willSetUpstream) return `Published ${plan.branch} to ${plan.remote}/${plan.remoteBranch}.`;
  return `Pushed ${plan.branch} to ${plan.upstream ?? `${plan.remote}/${plan.remoteBranch}`}.`;
}

export const pushRejectedMessage = (remote: string, remoteBranch: string, branch: string): string =>
  `Push rejected: ${remote}/${remoteBranch} contains commits that are not in ${branch}. Choose how to continue.`;

export const pushRejectedFetchFailed = (remote: string, remoteBranch: string): string =>
  `Push rejected: ${remote}/${remoteBranch} moved. Fetch could not refresh the remote refs; fetch successfully before choosing force push.`;

export const NO_REMOTE_TO_PUSH = "Add a remote before pushing a branch.";

export const pushBranchQuestion = (branch: string, remotes: readonly string[], all: boolean): string =>
  `Push ${branch} to ${all ? "all remotes" : remotes[0]}?\n\nThis will run\n` +
  remotes.map((remote) => `git push ${remote} refs/heads/${branch}:refs/heads/${branch}`).join("\n");

export const pushedBranchMessage = (branch: string, remotes: readonly string[], all: boolean): string =>
  `Pushed ${branch} to ${all ? "all remotes" : remotes[0]}.`;

export const branchPushRejectedMessage = (remote: string, branch: string): string =>
  `Push rejected: ${remote}/${branch} has remote commits that are not in ${branch}. Choose how to continue.`;

export const forcePushBranchText = (branch: string, remotes: readonly string[]): string =>
  `Destructive operation: force push ${branch} to ${remotes.map((remote) => `${remote}/${branch}`).join(", ")} with lease. This rewrites remote history and may remove other people's commits. Confirm only after reviewing the remote changes.`;

export const forcePushCurrentText = (remote: string, remoteBranch: string, n: number, branch: string): string =>
  `Destructive operation: ${remote}/${remoteBranch} has ${commits(n)} not in ${branch}. Force push with lease and rewrite the remote branch?`;

export const forcePushedBranchMessage = (branch: string): string => `Force pushed ${branch} with lease.`;

export const CURRENT_BRANCH_CHANGED = "Current branch changed; review the update again.";
export const FORCE_TARGET_CHANGED = "The branch or remote target changed. Review the force push again.";
export const REMOTE_BRANCH_CHANGED = "The remote branch changed; fetch and review the push again before forcing it.";
export const UPSTREAM_CHANGED = "The upstream changed; review the pull again before rebasing.";
export const PUSH_TARGET_DIFFERS = "The selected push target differs from this branch's upstream. Review the target before rebasing.";
export const REBASE_NOT_POSSIBLE = "Check out this branch with the selected remote as its upstream before pulling and rebasing.";

export const alreadyUpToDateMessage = (branch: string): string => `${branch} is already up to date.`;

export const rebaseStoppedError = (branch: string, upstream: string): string =>
  `Update stopped because ${branch} has conflicts with ${upstream}. Resolve the rebase before continuing.`;

export const updatedOntoMessage = (branch: string, upstream: string): string => `Updated ${branch} onto ${upstream}.`;

// ---- Sync -----------------------------------------------------------------------------------

export const NO_REMOTES_CONFIGURED = "No remotes configured.";

export const syncFastForwardQuestion = (branch: string, upstream: string, remote: string, remoteBranch: string, dirty: boolean): string =>
  `${branch} can fast-forward to ${upstream}.\n\nThis will run git pull --ff-only --no-rebase ${remote} ${remoteBranch}.` +
  (dirty ? "\n\nUncommitted changes will be temporarily stashed, then reapplied after the fast-forward." : "");

// ---- Remotes --------------------------------------------------------------------------------

export const addedRemoteMessage = (name: string): string => `Added remote ${name}.`;
export const updatedRemoteMessage = (name: string): string => `Updated remote ${name}.`;
export const removeRemoteQuestion = (name: string): string =>
  `Remove remote ${name}?\n\nThis removes the remote configuration and its remote-tracking refs from this repository.`;
export const removedRemoteMessage = (name: string): string => `Removed remote ${name}.`;
