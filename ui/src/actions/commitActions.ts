// The flows of reset, revert, cherry-pick (one commit or a selection), undo and redo: plan,
// ask, execute with what the plan saw. Each runs in the frame of actionFrame.ts; a refused
// execute is never retried, the user starts the action again and it plans afresh.
import type {
  CherryPickPlan,
  HistoryActionResult,
  ResetMode,
  RevertPlan,
} from "./actionRecords";
import { checkedOutBranchName, runRepositoryAction, type ActionDialogs, type ActionDone, type ActionHost, type ConfirmOptions } from "./actionFrame";
import {
  alreadyReachableNotice,
  cherryPickConfirmation,
  cherryPickMessage,
  dirtyTreeNotice,
  notRevertibleNotice,
  resetConfirmation,
  resetMessage,
  RESET_EFFECT,
  revertConfirmation,
  revertConsequence,
  SELECTION_CONSEQUENCE,
  revertMessage,
  SELECTION_DIRTY_NOTICE,
  selectionConfirmation,
  selectionMessage,
} from "./actionTexts";
import { mainlineDialog, mainlineQuestion, type CommitAction, type CommitLookup } from "./mainline";
import { id7 } from "./previews";
import type { CommandWrappers } from "../ipc/commandWrappers";

/** The backend commands the flows call, with the arguments their rows name. */
export type CommitActionBackend = Pick<
  CommandWrappers,
  | "planReset"
  | "executeReset"
  | "planRevert"
  | "executeRevert"
  | "planCherryPick"
  | "executeCherryPick"
  | "planCherryPickSelection"
  | "executeCherryPickSelection"
> & { undo: CommandWrappers["executeUndoAction"]; redo: CommandWrappers["executeRedoAction"] };

export interface CommitActionDependencies {
  host: ActionHost;
  backend: CommitActionBackend;
  dialogs: ActionDialogs;
  /** What the history shows of a commit, to name a merge's parents; null when it has not loaded it. */
  lookup?: CommitLookup;
}

/** The label the reset's texts use for a target chosen from the commit menu. */
export const COMMIT_MENU_LABEL = "this commit";

export function resetToCommit(deps: CommitActionDependencies, target: string, mode: ResetMode, label = COMMIT_MENU_LABEL): Promise<void> {
  const { backend, dialogs } = deps;
  return runRepositoryAction(deps.host, async (path) => {
    const plan = await backend.planReset({ path, target });
    if (!(await dialogs.confirm(resetConfirmation(plan, label, mode), resetDialog(deps.host, mode)))) return null;
    const result = await backend.executeReset({ path, target: plan.target, expectedHead: plan.head, mode, expectedWorktree: plan.worktreeFingerprint });
    return {
      repository: result.repository,
      select: mode === "hard" ? { kind: "commit", id: result.commit } : { kind: "draft" },
      message: resetMessage(label, result.commit, plan.recoveryCommand),
    };
  });
}

const MODE_WORD: Record<ResetMode, string> = { hard: "Hard", mixed: "Mixed", soft: "Soft" };

// A hard reset throws away tracked changes; the others keep every file's content.
function resetDialog(host: ActionHost, mode: ResetMode): ConfirmOptions {
  const branch = checkedOutBranchName(host) ?? "HEAD";
  return { title: `${MODE_WORD[mode]} reset ${branch}`, okLabel: `Reset ${branch}`, destructive: mode === "hard", consequence: RESET_EFFECT[mode] };
}

type CommitPlan = RevertPlan | CherryPickPlan;

// The first plan has no mainline; a merge asks which parent to keep, one choice per parent, and
// plans again when the answer differs from what the plan chose. Null when the user cancelled.
async function planWithMainline<P extends CommitPlan>(
  deps: CommitActionDependencies,
  action: CommitAction,
  plan: (mainline: number | null) => Promise<P>,
): Promise<P | null> {
  const first = await plan(null);
  if (first.parents.length <= 1) return first;
  const lookup = deps.lookup ?? (() => null);
  // A reverted merge lies on the checked-out branch, whose line its first parent continues.
  const mainlineBranch = action === "revert" ? checkedOutBranchName(deps.host) : null;
  const dialog = mainlineDialog(action, first.commit, first.parents, first.mainline, lookup, mainlineBranch);
  const asked = await deps.dialogs.choose(mainlineQuestion(action, first.commit), dialog);
  if (asked === null) return null;
  const mainline = Number(asked);
  return mainline === first.mainline ? first : plan(mainline);
}

const committed = (result: HistoryActionResult, message: string): ActionDone => ({
  repository: result.repository,
  select: { kind: "commit", id: result.commit },
  message,
});

export function revertCommit(deps: CommitActionDependencies, commit: string): Promise<void> {
  const { backend, dialogs } = deps;
  return runRepositoryAction(deps.host, async (path) => {
    const plan = await planWithMainline(deps, "revert", (mainline) => backend.planRevert({ path, commit, mainline }));
    if (!plan) return null;
    if (plan.dirtyPaths.length > 0) return noticeOnly(dialogs, dirtyTreeNotice("Revert", plan.dirtyPaths));
    if (!plan.reachableFromHead) return noticeOnly(dialogs, notRevertibleNotice(plan.commit));
    const asked = { title: "Revert commit", okLabel: `Revert ${id7(plan.commit)}`, consequence: revertConsequence(plan) };
    if (!(await dialogs.confirm(revertConfirmation(plan), asked))) return null;
    const result = await backend.executeRevert({ path, commit: plan.commit, expectedHead: plan.head, mainline: plan.mainline });
    return committed(result, revertMessage(plan.commit, result.commit));
  });
}

export function cherryPickCommit(deps: CommitActionDependencies, commit: string): Promise<void> {
  const { backend, dialogs } = deps;
  return runRepositoryAction(deps.host, async (path) => {
    const plan = await planWithMainline(deps, "cherryPick", (mainline) => backend.planCherryPick({ path, commit, mainline }));
    if (!plan) return null;
    if (plan.dirtyPaths.length > 0) return noticeOnly(dialogs, dirtyTreeNotice("Cherry-pick", plan.dirtyPaths));
    if (plan.alreadyReachable) return noticeOnly(dialogs, alreadyReachableNotice(plan.commit));
    if (!(await dialogs.confirm(cherryPickConfirmation(plan), { title: "Cherry-pick commit", okLabel: `Cherry-pick ${id7(plan.commit)}` }))) return null;
    const result = await backend.executeCherryPick({ path, commit: plan.commit, expectedHead: plan.head, mainline: plan.mainline });
    return committed(result, cherryPickMessage(plan.commit, result.commit));
  });
}

/** `commits` in the order the list shows them; the plan gives the order they are picked in. */
export function cherryPickSelection(deps: CommitActionDependencies, commits: readonly string[]): Promise<void> {
  const { backend, dialogs } = deps;
  return runRepositoryAction(deps.host, async (path) => {
    const plan = await backend.planCherryPickSelection({ path, commits: [...commits] });
    if (plan.commits.some((entry) => entry.dirtyPaths.length > 0)) return noticeOnly(dialogs, SELECTION_DIRTY_NOTICE);
    const count = `${plan.commits.length} commits`;
    const asked = { title: `Cherry-pick ${count}`, okLabel: `Cherry-pick ${count}`, consequence: SELECTION_CONSEQUENCE };
    if (!(await dialogs.confirm(selectionConfirmation(plan), asked))) return null;
    const picked = plan.commits.map((entry) => entry.commit);
    const result = await backend.executeCherryPickSelection({ path, commits: picked, expectedHead: plan.head });
    return committed(result, selectionMessage(picked.length));
  });
}

export function undoOrRedo(deps: CommitActionDependencies, direction: "undo" | "redo"): Promise<void> {
  const { backend } = deps;
  return runRepositoryAction(deps.host, async (path) => {
    const result = await (direction === "undo" ? backend.undo({ path }) : backend.redo({ path }));
    return { repository: result.repository, select: null, message: result.message };
  });
}

async function noticeOnly(dialogs: ActionDialogs, text: string): Promise<null> {
  await dialogs.notice(text);
  return null;
}
