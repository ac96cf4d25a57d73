// The flows of reset, revert, cherry-pick (one commit or a selection), undo and redo: plan,
// ask, execute with what the plan saw. Each runs in the frame of actionFrame.ts; a refused
// execute is never retried, the user starts the action again and it plans afresh.
import type {
  CherryPickPlan,
  CherryPickSelectionPlan,
  HistoryActionResult,
  ResetMode,
  ResetPlan,
  RevertPlan,
  UndoRedoResult,
} from "./actionRecords";
import { runRepositoryAction, type ActionDialogs, type ActionDone, type ActionHost } from "./actionFrame";
import {
  alreadyReachableNotice,
  cherryPickConfirmation,
  cherryPickMessage,
  dirtyTreeNotice,
  notRevertibleNotice,
  resetConfirmation,
  resetMessage,
  revertConfirmation,
  revertMessage,
  SELECTION_DIRTY_NOTICE,
  selectionConfirmation,
  selectionMessage,
} from "./actionTexts";
import { mainlineQuestion, readMainline, type CommitAction } from "./mainline";

/** The backend commands the flows call, with the arguments their rows name. */
export interface CommitActionBackend {
  planReset(args: { path: string; target: string }): Promise<ResetPlan>;
  executeReset(args: { path: string; target: string; expectedHead: string; mode: ResetMode; expectedWorktree: string | null }): Promise<HistoryActionResult>;
  planRevert(args: { path: string; commit: string; mainline: number | null }): Promise<RevertPlan>;
  executeRevert(args: { path: string; commit: string; expectedHead: string; mainline: number | null }): Promise<HistoryActionResult>;
  planCherryPick(args: { path: string; commit: string; mainline: number | null }): Promise<CherryPickPlan>;
  executeCherryPick(args: { path: string; commit: string; expectedHead: string; mainline: number | null }): Promise<HistoryActionResult>;
  planCherryPickSelection(args: { path: string; commits: string[] }): Promise<CherryPickSelectionPlan>;
  executeCherryPickSelection(args: { path: string; commits: string[]; expectedHead: string }): Promise<HistoryActionResult>;
  undo(args: { path: string }): Promise<UndoRedoResult>;
  redo(args: { path: string }): Promise<UndoRedoResult>;
}

export interface CommitActionDependencies {
  host: ActionHost;
  backend: CommitActionBackend;
  dialogs: ActionDialogs;
}

/** The label the reset's texts use for a target chosen from the commit menu. */
export const COMMIT_MENU_LABEL = "this commit";

export function resetToCommit(deps: CommitActionDependencies, target: string, mode: ResetMode, label = COMMIT_MENU_LABEL): Promise<void> {
  const { backend, dialogs } = deps;
  return runRepositoryAction(deps.host, async (path) => {
    const plan = await backend.planReset({ path, target });
    if (!(await dialogs.confirm(resetConfirmation(plan, label, mode)))) return null;
    const result = await backend.executeReset({ path, target: plan.target, expectedHead: plan.head, mode, expectedWorktree: plan.worktreeFingerprint });
    return {
      repository: result.repository,
      select: mode === "hard" ? { kind: "commit", id: result.commit } : { kind: "draft" },
      message: resetMessage(label, result.commit, plan.recoveryCommand),
    };
  });
}

type CommitPlan = RevertPlan | CherryPickPlan;

// The first plan has no mainline; a merge asks which parent to keep and plans again when the
// answer differs from what the plan chose. Null when the user cancelled or the answer was refused.
async function planWithMainline<P extends CommitPlan>(
  dialogs: ActionDialogs,
  action: CommitAction,
  plan: (mainline: number | null) => Promise<P>,
): Promise<P | null> {
  const first = await plan(null);
  if (first.parents.length <= 1) return first;
  const asked = await dialogs.prompt(mainlineQuestion(action, first.commit, first.parents), String(first.mainline ?? 1));
  const answer = readMainline(asked, first.parents.length);
  if (answer.kind === "cancelled") return null;
  if (answer.kind === "invalid") {
    await dialogs.notice(answer.notice);
    return null;
  }
  return answer.mainline === first.mainline ? first : plan(answer.mainline);
}

const committed = (result: HistoryActionResult, message: string): ActionDone => ({
  repository: result.repository,
  select: { kind: "commit", id: result.commit },
  message,
});

export function revertCommit(deps: CommitActionDependencies, commit: string): Promise<void> {
  const { backend, dialogs } = deps;
  return runRepositoryAction(deps.host, async (path) => {
    const plan = await planWithMainline(dialogs, "revert", (mainline) => backend.planRevert({ path, commit, mainline }));
    if (!plan) return null;
    if (plan.dirtyPaths.length > 0) return noticeOnly(dialogs, dirtyTreeNotice("Revert", plan.dirtyPaths));
    if (!plan.reachableFromHead) return noticeOnly(dialogs, notRevertibleNotice(plan.commit));
    if (!(await dialogs.confirm(revertConfirmation(plan)))) return null;
    const result = await backend.executeRevert({ path, commit: plan.commit, expectedHead: plan.head, mainline: plan.mainline });
    return committed(result, revertMessage(plan.commit, result.commit));
  });
}

export function cherryPickCommit(deps: CommitActionDependencies, commit: string): Promise<void> {
  const { backend, dialogs } = deps;
  return runRepositoryAction(deps.host, async (path) => {
    const plan = await planWithMainline(dialogs, "cherryPick", (mainline) => backend.planCherryPick({ path, commit, mainline }));
    if (!plan) return null;
    if (plan.dirtyPaths.length > 0) return noticeOnly(dialogs, dirtyTreeNotice("Cherry-pick", plan.dirtyPaths));
    if (plan.alreadyReachable) return noticeOnly(dialogs, alreadyReachableNotice(plan.commit));
    if (!(await dialogs.confirm(cherryPickConfirmation(plan)))) return null;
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
    if (!(await dialogs.confirm(selectionConfirmation(plan)))) return null;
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
