// Checking out a branch from its plan, the jump to the worktree that already has it, and the
// reset of a branch to one of its upstreams.
import type { BranchCheckoutPlan, BranchUpstreamResetPlanResult, WorktreeListEntry } from "../ipc/generated/commandResults";
import { doneAtHead, runLocalAction, showRepository, type SyncDependencies } from "./syncDependencies";
import {
  alreadyAtUpstreamMessage,
  CHECKOUT_STASH_NOTE,
  checkedOutCommitMessage,
  checkoutCommitQuestion,
  checkedOutMessage,
  checkoutDecision,
  noLongerCheckedOutMessage,
  unavailableWorktreeError,
  upstreamResetMessage,
  upstreamResetQuestion,
} from "./syncTexts";
import { id7 } from "../common/shownIds";

const unusable = (worktree: WorktreeListEntry) => worktree.stale || worktree.prunable;

/** "Switch to", a double click on a branch, or activating a remote branch (then `remote` names it). */
export function checkoutBranch(deps: SyncDependencies, branch: string, remote: string | null): Promise<void> {
  return runLocalAction(deps, async (path) => {
    await deps.nextTurn();
    const plan = await deps.backend.planBranchCheckout({ path, branch, remote });
    if (plan.checkedOutWorktree) {
      if (unusable(plan.checkedOutWorktree)) throw new Error(unavailableWorktreeError(branch, plan.checkedOutWorktree.path));
      deps.prompts.set({ worktreeSwitch: { path, branch, remote, worktree: plan.checkedOutWorktree, reason: "plain" } });
      return null;
    }
    const decision = checkoutDecision(plan, remote);
    const asked = { title: "Switch branch", okLabel: `Switch to ${branch}`, consequence: CHECKOUT_STASH_NOTE };
    if (decision.confirmation !== null && !(await deps.dialogs.confirm(`${decision.confirmation}\n\n${CHECKOUT_STASH_NOTE}`, asked))) return null;
    try {
      const result = await deps.backend.executeBranchCheckout({
        path,
        branch,
        remote,
        mode: decision.mode,
        expectedLocalTarget: plan.localTarget,
        expectedRemoteTarget: plan.remoteTarget,
      });
      return doneAtHead(result.repository, checkedOutMessage(branch, result.stashed));
    } catch (failure) {
      // Another worktree may have taken the branch meanwhile: offer the jump instead of the error.
      const again = await deps.backend.planBranchCheckout({ path, branch, remote }).catch(() => null);
      if (again?.checkedOutWorktree && !unusable(again.checkedOutWorktree)) {
        deps.prompts.set({ worktreeSwitch: { path, branch, remote, worktree: again.checkedOutWorktree, reason: "plain" } });
        return null;
      }
      throw failure;
    }
  });
}

/** "Checkout detached HEAD" on a commit. */
export function checkoutCommit(deps: SyncDependencies, commit: string): Promise<void> {
  return runLocalAction(deps, async (path) => {
    if (!(await deps.dialogs.confirm(checkoutCommitQuestion(commit), { title: "Checkout detached HEAD", okLabel: `Check out ${id7(commit)}` }))) return null;
    const result = await deps.backend.executeCommitCheckout({ path, commit });
    return doneAtHead(result.repository, checkedOutCommitMessage(commit, result.stashed));
  });
}

/** The worktree switch prompt's confirmation: the branch must still be where the prompt said. */
export function confirmWorktreeSwitch(deps: SyncDependencies): Promise<void> {
  const prompt = deps.prompts.getState().worktreeSwitch;
  if (!prompt) return Promise.resolve();
  return runLocalAction(deps, async (path) => {
    let plan: BranchCheckoutPlan;
    try {
      plan = await deps.backend.planBranchCheckout({ path, branch: prompt.branch, remote: prompt.remote });
    } catch (failure) {
      deps.prompts.set({ worktreeSwitch: null });
      throw failure;
    }
    const worktree = plan.checkedOutWorktree;
    if (!worktree) {
      deps.prompts.set({ worktreeSwitch: null });
      deps.host.setMessage(noLongerCheckedOutMessage(prompt.branch));
      return null;
    }
    if (worktree.path !== prompt.worktree.path || unusable(worktree)) {
      if (unusable(worktree)) {
        deps.prompts.set({ worktreeSwitch: null });
        throw new Error(unavailableWorktreeError(prompt.branch, worktree.path));
      }
      deps.prompts.set({ worktreeSwitch: { ...prompt, worktree } });
      return null;
    }
    deps.prompts.set({ worktreeSwitch: null });
    deps.openWorktree(worktree.path);
    return null;
  });
}

export const dismissWorktreeSwitch = (deps: SyncDependencies): void => deps.prompts.set({ worktreeSwitch: null });

// ---- Reset to upstream ----------------------------------------------------------------------

export function planUpstreamReset(deps: SyncDependencies, branch: string, upstream: string): Promise<void> {
  return runLocalAction(deps, async (path) => {
    const plan = await deps.backend.planBranchUpstreamReset({ path, branch, upstream });
    if (plan.head === plan.target) {
      deps.host.setMessage(alreadyAtUpstreamMessage(plan.branch, plan.upstream));
      return null;
    }
    deps.prompts.set({ upstreamReset: { path, plan, message: upstreamResetQuestion(plan) } });
    return null;
  });
}

export function confirmUpstreamReset(deps: SyncDependencies): Promise<void> {
  const prompt = deps.prompts.getState().upstreamReset;
  if (!prompt) return Promise.resolve();
  deps.prompts.set({ upstreamReset: null });
  const plan: BranchUpstreamResetPlanResult = prompt.plan;
  return runLocalAction(deps, async (path) => {
    const result = await deps.backend.executeBranchUpstreamReset({ path, plan });
    const message = upstreamResetMessage(plan.branch, plan.upstream, result.stashed);
    return plan.current ? doneAtHead(result.repository, message) : { repository: result.repository, select: null, message };
  });
}

export function cancelUpstreamReset(deps: SyncDependencies): void {
  deps.prompts.set({ upstreamReset: null });
  const repository = deps.host.repository();
  if (repository) showRepository(deps, repository);
}
