// The rebase flows: the selected commits moved onto a target, and a branch (the checked-out
// one or another local one) rebased onto a target. Each plans, asks, and executes with what
// the plan saw, in the frame of actionFrame.ts; a refused execute is never retried.
import type { CommandWrappers } from "../ipc/commandWrappers";
import { checkedOutBranchName, runRepositoryAction, type ActionDialogs, type ActionHost } from "./actionFrame";
import {
  alreadyBasedNotice,
  autoStashLine,
  branchRebaseConfirmation,
  branchRebaseMessage,
  CURRENT_BRANCH,
  NO_CHECKED_OUT_BRANCH,
  otherBranchDirtyRefusal,
  selectionRebaseConfirmation,
  selectionRewriteLine,
  selectionRebaseMessage,
} from "./rebaseTexts";

/** The backend commands the flows call, with the arguments their rows name. */
export type RebaseActionBackend = Pick<
  CommandWrappers,
  "planRebase" | "executeRebase" | "planRebaseBranch" | "executeRebaseBranch" | "planRebaseSelection" | "executeRebaseSelection"
>;

export interface RebaseActionDependencies {
  host: ActionHost;
  backend: RebaseActionBackend;
  dialogs: ActionDialogs;
  /** Closes the merge preview pane: a rebased branch makes its plan stale. */
  closeMergePreview(): void;
  /** Closes the review and forgets the selected stash. */
  clearReview(): void;
}


/** `commits` in the order the list shows them; an empty selection does nothing. */
export function rebaseSelectedOnto(deps: RebaseActionDependencies, commits: readonly string[], target: string): Promise<void> {
  if (commits.length === 0) return Promise.resolve();
  const { backend, dialogs, host } = deps;
  return runRepositoryAction(host, async (path) => {
    const branch = checkedOutBranchName(host) ?? CURRENT_BRANCH;
    const plan = await backend.planRebaseSelection({ path, commits: [...commits], target });
    const asked = { title: "Rebase selected commits", okLabel: `Rebase ${branch}`, consequence: selectionRewriteLine(plan, branch) };
    if (!(await dialogs.confirm(selectionRebaseConfirmation(plan, branch), asked))) return null;
    const result = await backend.executeRebaseSelection({
      path,
      commits: plan.commits.map((commit) => commit.id),
      target,
      expectedHead: plan.head,
      expectedTarget: plan.target,
      expectedBranch: branch,
    });
    return {
      repository: result.repository,
      select: { kind: "commit", id: result.commit },
      message: selectionRebaseMessage(plan.commits.length, plan.targetName, result.repository.repositoryState),
    };
  });
}

/**
 * `branch` is a local branch's name, or CURRENT_BRANCH for whatever is checked out; the
 * checked-out branch is rebased where it stands, any other one without checking it out.
 */
export function rebaseBranchOnto(deps: RebaseActionDependencies, branch: string, target: string): Promise<void> {
  const { backend, dialogs, host } = deps;
  return runRepositoryAction(host, async (path) => {
    const checkedOut = checkedOutBranchName(host);
    const current = branch === CURRENT_BRANCH || branch === checkedOut;
    if (current && checkedOut === null) throw new Error(NO_CHECKED_OUT_BRANCH);
    const label = current && checkedOut !== null ? checkedOut : branch;
    const plan = current ? await backend.planRebase({ path, target }) : await backend.planRebaseBranch({ path, branch, target });
    if (!current && plan.dirtyPaths.length > 0) throw new Error(otherBranchDirtyRefusal(plan.dirtyPaths.length));
    if (plan.kind === "alreadyUpToDate") {
      await dialogs.notice(alreadyBasedNotice(label, plan.targetName));
      return null;
    }
    const stashed = current ? plan.dirtyPaths.length : 0;
    const verb = plan.kind === "fastForward" ? `Fast-forward ${label}` : `Rebase ${label}`;
    const asked = { title: verb, okLabel: verb, consequence: stashed > 0 ? autoStashLine(stashed) : undefined };
    if (!(await dialogs.confirm(branchRebaseConfirmation(plan, label, stashed), asked))) return null;
    const expected = { target: plan.targetName, expectedHead: plan.head, expectedTarget: plan.target };
    const result = current ? await backend.executeRebase({ path, ...expected }) : await backend.executeRebaseBranch({ path, branch, ...expected });
    deps.closeMergePreview();
    deps.clearReview();
    return {
      repository: result.repository,
      select: { kind: "commit", id: result.commit },
      message: branchRebaseMessage(label, plan, result.repository.repositoryState),
    };
  });
}
