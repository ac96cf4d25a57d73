// The recomposition session wired to the window: its steps call the backend through the typed
// wrappers, the scope follows the loaded history and HEAD, and the session ends when another
// repository comes to the front.
import { useSyncExternalStore } from "react";
import { plannedCommits, rewriteDependencies } from "../actions/rewriteController";
import { dropCommit, squashSelected } from "../actions/rewriteActions";
import { actionDialogs, actionHost } from "../actions/windowHost";
import { historyList } from "../history/list/historyController";
import { oldestInScope, recompositionScope, type RecompositionScope } from "../history/graph/recompositionScope";
import {
  beginCommitReorderSession,
  executeCommitReorder,
  executeInteractiveRebaseAction,
  executeReset,
  executeUndoAction,
  finishCommitReorderSession,
  planCommitReorder,
  planInteractiveRebaseAction,
  planReset,
} from "../ipc";
import { workspace } from "../store/workspace";
import {
  beginRecomposition,
  dropInSession,
  finishRecomposition,
  interactiveRebaseStep,
  moveCommit,
  restoreOriginal,
  squashInSession,
  undoLastStep,
  type RecomposeDependencies,
} from "./recomposeActions";
import { RecomposeStore, type RecomposeState } from "./recomposeStore";

export const recomposition = new RecomposeStore();

const dependencies: RecomposeDependencies = {
  host: actionHost,
  dialogs: actionDialogs,
  sessions: recomposition,
  rewrite: rewriteDependencies,
  loadedCommits: () => historyList.getState().commits,
  backend: {
    beginCommitReorderSession,
    finishCommitReorderSession,
    planCommitReorder,
    executeCommitReorder,
    planInteractiveRebaseAction,
    executeInteractiveRebaseAction,
    undo: executeUndoAction,
    planReset,
    executeReset,
  },
};

workspace.subscribe(() => {
  const session = recomposition.getState().session;
  if (session !== null && workspace.getState().activeRepository?.path !== session.path) recomposition.end();
});

export function useRecomposition(): RecomposeState {
  return useSyncExternalStore(recomposition.subscribe, recomposition.getState, recomposition.getState);
}

/** The session's branch when it is the one checked out in the front repository. */
function sessionTip(): { branch: string; tip: string } | null {
  const session = recomposition.getState().session;
  const head = workspace.getState().activeRepository?.head;
  if (session === null || head?.kind !== "branch" || head.name !== session.branch || !head.commit) return null;
  return { branch: session.branch, tip: head.commit };
}

const EMPTY_SCOPE: RecompositionScope = { commits: [], ids: new Set(), boundary: null };

/** What the session may move now, from the loaded history; empty without a session. */
export function currentScope(): RecompositionScope {
  const at = sessionTip();
  return at ? recompositionScope(historyList.getState().commits, at.tip, at.branch) : EMPTY_SCOPE;
}

export const isRecomposing = (): boolean => recomposition.getState().session !== null;

/** The branch menu's "Recompose…". */
export const beginRecompose = (branch: string, tip: string): Promise<void> => beginRecomposition(dependencies, branch, tip);

export const moveInSession = (source: string, target: string, placement: "before" | "after"): Promise<void> =>
  moveCommit(dependencies, source, target, placement);

/** The selected commits that are in scope, in row order. */
function selectedInScope(scope: RecompositionScope): string[] {
  const selected = workspace.getState().selection.selectedCommitIds;
  return scope.commits.filter((id) => selected.has(id));
}

export const fixupSelected = (): Promise<void> => {
  const scope = currentScope();
  return interactiveRebaseStep(dependencies, "fixup", selectedInScope(scope), oldestInScope(scope));
};

export const squashSelectedInScope = (): Promise<void> => squashInSession(dependencies, plannedCommits(selectedInScope(currentScope())));

export const editDuringRebase = (commit: string): Promise<void> => interactiveRebaseStep(dependencies, "edit", [commit], null);

/** Delete or Backspace on the list: the focused commit goes when it is in scope. */
export function dropFocused(): boolean {
  const focused = workspace.getState().selection.selectedCommitId;
  if (!isRecomposing() || focused === null || !currentScope().ids.has(focused)) return false;
  void dropInSession(dependencies, focused);
  return true;
}

/** The commit menu's drop: a step of the session while one runs. */
export const dropFromMenu = (commit: string): Promise<void> =>
  isRecomposing() ? dropInSession(dependencies, commit) : dropCommit(rewriteDependencies, commit);

export const squashFromMenu = (commits: readonly string[]): Promise<void> =>
  isRecomposing() ? squashInSession(dependencies, plannedCommits(commits)) : squashSelected(rewriteDependencies, plannedCommits(commits));

export const undoInSession = (): Promise<void> => undoLastStep(dependencies);
export const restoreSessionOriginal = (): Promise<void> => restoreOriginal(dependencies);
export const finishSession = (): Promise<void> => finishRecomposition(dependencies);
