// The steps of a recomposition session: begin, move a commit, fix up or pause at commits, drop,
// squash, undo the last step, restore the original tip and finish. Each step plans and executes
// at once in the frame of actionFrame.ts; one step runs at a time, and a step that leaves a
// rebase stopped ends the session, the recovery pane taking over.
import { inlineFailureText } from "../ipc";
import type { CommandWrappers } from "../ipc/commandWrappers";
import type { HistoryActionResult, PlannedCommit } from "../actions/actionRecords";
import { checkedOutBranchName, runRepositoryAction, type ActionDialogs, type ActionDone, type ActionHost } from "../actions/actionFrame";
import { dropCommit, squashSelected, type RewriteActionDependencies } from "../actions/rewriteActions";
import type { ScopeCommit } from "../history/graph/recompositionScope";
import type { RecomposeStore } from "./recomposeStore";
import {
  interactiveActionConfirmation,
  INTERACTIVE_DIRTY,
  mergeTipRefusal,
  OLDEST_FIXUP,
  REORDER_DIRTY,
  reorderConfirmation,
  RESTORE_DIRTY,
  restoreConfirmation,
  THE_CURRENT_BRANCH,
} from "./recomposeTexts";

export type RecomposeBackend = Pick<
  CommandWrappers,
  | "beginCommitReorderSession"
  | "finishCommitReorderSession"
  | "planCommitReorder"
  | "executeCommitReorder"
  | "planInteractiveRebaseAction"
  | "executeInteractiveRebaseAction"
  | "planReset"
  | "executeReset"
> & { undo: CommandWrappers["executeUndoAction"] };

export interface RecomposeDependencies {
  host: ActionHost;
  backend: RecomposeBackend;
  dialogs: ActionDialogs;
  sessions: RecomposeStore;
  /** The drop and squash flows the session shares with the commit menu. */
  rewrite: RewriteActionDependencies;
  /** The commits the history has loaded, which the session's scope is drawn from. */
  loadedCommits(): readonly ScopeCommit[];
}


const headOf = (result: { repository: { head: { kind: string; commit?: string | null } } }): string | null =>
  result.repository.head.kind === "unborn" ? null : (result.repository.head.commit ?? null);

/** Runs one step of the active session, none while another runs. */
async function step(deps: RecomposeDependencies, run: (session: NonNullable<ReturnType<RecomposeStore["getState"]>["session"]>) => Promise<void>): Promise<void> {
  const { session, running } = deps.sessions.getState();
  if (session === null || running || deps.host.pending()) return;
  deps.sessions.setRunning(true);
  try {
    await run(session);
  } finally {
    deps.sessions.setRunning(false);
  }
}

/** A step that went through: a stopped rebase hands over to the recovery pane. */
function stepDone(deps: RecomposeDependencies, result: HistoryActionResult, message: string | null = null): ActionDone {
  if (result.repository.repositoryState === "rebase") deps.sessions.end();
  return { repository: result.repository, select: { kind: "commit", id: result.commit }, message };
}

export async function beginRecomposition(deps: RecomposeDependencies, branch: string, tip: string): Promise<void> {
  const { host, backend, sessions } = deps;
  const repository = host.repository();
  if (!repository || host.pending()) return;
  const path = repository.path;
  host.clearFeedback();
  // A merge ends what a session can move; at the tip it leaves nothing to start with.
  const tipCommit = deps.loadedCommits().find((commit) => commit.id === tip);
  if (tipCommit && tipCommit.parents.length > 1) {
    host.setError(mergeTipRefusal(branch, tip));
    return;
  }
  host.setPending(true);
  try {
    const begun = await backend.beginCommitReorderSession({ path, branch, expectedTip: tip });
    if (host.repository()?.path !== path) return;
    sessions.start({ path, branch, startTip: begun.startTip, safetyRef: begun.safetyRef });
    host.select({ kind: "commit", id: tip });
  } catch (failure) {
    host.setError(inlineFailureText(failure));
  } finally {
    host.setPending(false);
  }
}

export function moveCommit(deps: RecomposeDependencies, source: string, target: string, placement: "before" | "after"): Promise<void> {
  const { host, backend, dialogs } = deps;
  return step(deps, () =>
    runRepositoryAction(host, async (path) => {
      const plan = await backend.planCommitReorder({ path, source, target, placement });
      if (plan.dirtyPaths.length > 0) throw new Error(REORDER_DIRTY);
      const planned = (id: string): PlannedCommit => plan.commits.find((commit) => commit.id === id) ?? { id, subject: "" };
      const branch = checkedOutBranchName(host) ?? THE_CURRENT_BRANCH;
      if (!(await dialogs.confirm(reorderConfirmation(planned(plan.source), planned(plan.target), plan.commits.length, branch), { title: "Reorder commits", okLabel: "Reorder" }))) return null;
      const result = await backend.executeCommitReorder({
        path,
        source: plan.source,
        target: plan.target,
        placement,
        expectedHead: plan.head,
        expectedBase: plan.base,
      });
      return stepDone(deps, result);
    }),
  );
}

/**
 * "fixup" folds each of `commits` (in scope) into its predecessor, "edit" pauses at one commit;
 * `oldest` is the oldest commit of the scope, whose predecessor lies outside it.
 */
export function interactiveRebaseStep(deps: RecomposeDependencies, action: "fixup" | "edit", commits: readonly string[], oldest: string | null): Promise<void> {
  const { host, backend, dialogs } = deps;
  if (commits.length === 0) return Promise.resolve();
  return step(deps, async () => {
    if (action === "fixup" && oldest !== null && commits.includes(oldest)) {
      host.clearFeedback();
      host.setError(OLDEST_FIXUP);
      return;
    }
    await runRepositoryAction(host, async (path) => {
      const plan = await backend.planInteractiveRebaseAction({ path, commits: [...commits], action });
      if (plan.dirtyPaths.length > 0) throw new Error(INTERACTIVE_DIRTY);
      const selected = plan.selected.map((id) => plan.commits.find((commit) => commit.id === id) ?? { id, subject: "" });
      const asked = action === "fixup" ? { title: "Fix up commits", okLabel: "Fix up" } : { title: "Edit commit", okLabel: "Pause to edit" };
      if (!(await dialogs.confirm(interactiveActionConfirmation(action, selected, plan.commits.length), asked))) return null;
      const result = await backend.executeInteractiveRebaseAction({ path, commits: plan.selected, action, expectedHead: plan.head, expectedBase: plan.base });
      return stepDone(deps, result);
    });
  });
}

export const dropInSession = (deps: RecomposeDependencies, commit: string): Promise<void> =>
  step(deps, async () => {
    await dropCommit(deps.rewrite, commit);
    if (deps.host.repository()?.repositoryState === "rebase") deps.sessions.end();
  });

export const squashInSession = (deps: RecomposeDependencies, selected: readonly PlannedCommit[]): Promise<void> =>
  step(deps, async () => {
    await squashSelected(deps.rewrite, selected);
    if (deps.host.repository()?.repositoryState === "rebase") deps.sessions.end();
  });

export function undoLastStep(deps: RecomposeDependencies): Promise<void> {
  const { host, backend } = deps;
  return step(deps, () =>
    runRepositoryAction(host, async (path) => {
      const result = await backend.undo({ path });
      const head = headOf(result);
      return { repository: result.repository, select: head ? { kind: "commit", id: head } : null, message: result.message };
    }),
  );
}

export function restoreOriginal(deps: RecomposeDependencies): Promise<void> {
  const { host, backend, dialogs, sessions } = deps;
  return step(deps, (session) =>
    runRepositoryAction(host, async (path) => {
      const plan = await backend.planReset({ path, target: session.startTip });
      if (plan.dirtyPaths.length > 0) throw new Error(RESTORE_DIRTY);
      const branch = checkedOutBranchName(host) ?? THE_CURRENT_BRANCH;
      const asked = { title: "Restore original branch", okLabel: `Restore ${branch}`, destructive: true };
      if (!(await dialogs.confirm(restoreConfirmation(branch, plan.target), asked))) return null;
      const result = await backend.executeReset({ path, target: plan.target, expectedHead: plan.head, mode: "hard", expectedWorktree: plan.worktreeFingerprint });
      await backend.finishCommitReorderSession({ path, safetyRef: session.safetyRef, expectedStartTip: session.startTip });
      sessions.end();
      return { repository: result.repository, select: { kind: "commit", id: result.commit }, message: null };
    }),
  );
}

/** "Done": the safety ref goes, the session ends; a failure leaves it active to try again. */
export function finishRecomposition(deps: RecomposeDependencies): Promise<void> {
  const { host, backend, sessions } = deps;
  return step(deps, async (session) => {
    host.setPending(true);
    host.clearFeedback();
    try {
      await backend.finishCommitReorderSession({ path: session.path, safetyRef: session.safetyRef, expectedStartTip: session.startTip });
      sessions.end();
    } catch (failure) {
      host.setError(inlineFailureText(failure));
    } finally {
      host.setPending(false);
    }
  });
}
