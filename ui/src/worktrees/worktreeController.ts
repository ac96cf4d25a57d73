// The worktree actions wired to the window: the workspace they change, the backend commands,
// the window events the worktree menus send, and the branch deletion "Delete branch too…" hands
// over to.
import { useSyncExternalStore } from "react";
import { actionDialogs } from "../actions/windowHost";
import {
  createHostingPrWorktree,
  createWorktree,
  presentFailure,
  executeMerge,
  planMerge,
  planWorktreeRemoval,
  pruneStaleWorktree,
  removeWorktree,
} from "../ipc";
import { samePath, type WorktreeRecord } from "../repository/types";
import { listedLocalBranches, referenceDependencies } from "../sidebar/referenceController";
import { deleteLocalBranch } from "../sidebar/referenceActions";
import { workspace } from "../store/workspace";
import { branchSource, headSource, type CreationSource } from "./creationSources";
import { createWorktreeActions, type WorktreeBackend, type WorktreeState } from "./worktreeActions";
import { CREATE_WORKTREE_EVENT, REMOVE_WORKTREE_EVENT } from "../shell/windowEvents";

const backend: WorktreeBackend = {
  createWorktree,
  createHostingPrWorktree,
  removeWorktree,
  pruneStaleWorktree,
  planWorktreeRemoval,
  planMerge,
  executeMerge,
};

export const worktreeActions = createWorktreeActions(
  {
    activePath: () => workspace.getState().activeRepository?.path ?? null,
    commandPending: () => workspace.getState().command.pending,
    setCommandPending: (pending) => workspace.setPending(pending),
    clearFeedback: () => workspace.clearFeedback(),
    setError: (text) => workspace.setError(text),
    setMessage: (text) => workspace.setMessage(text),
    setRepositoryError: (text) => workspace.setRepositoryError(text),
    applyOpened: (result) => workspace.applyOpenedRepository(result),
    switchTo(snapshot) {
      workspace.applyActionRepository(snapshot);
      workspace.activateTab(snapshot.path);
    },
    invalidateAll: () => workspace.invalidate("all"),
    closeTab: (path) => {
      const tab = workspace.getState().tabs.find((candidate) => samePath(candidate.path, path));
      if (tab) workspace.closeTab(tab.path);
    },
    selectCommit: (id) => workspace.select({ kind: "commitSelected", id }),
    confirm: (text, options) => actionDialogs.confirm(text, options),
    deleteBranchWithWorktree: (branch) => void deleteLocalBranch(referenceDependencies, branch),
  },
  backend,
  // The program's refusals are said without the "Git failed: " of a failed git run.
  (failure) => presentFailure(failure).text,
);

export function useWorktreeActions(): WorktreeState {
  return useSyncExternalStore(worktreeActions.subscribe, worktreeActions.getState, worktreeActions.getState);
}

/** "Create new" / "Create worktree here": the dialog for the active repository's current reference. */
export function createWorktreeForHead(): void {
  const repository = workspace.getState().activeRepository;
  if (!repository) return;
  const source = headSource(repository);
  if (typeof source === "string") workspace.setMessage(source);
  else worktreeActions.openDialog(repository, source);
}

/** A menu's "Create worktree here" on a commit or a branch of the active repository. */
export function createWorktreeAt(source: CreationSource): void {
  const repository = workspace.getState().activeRepository;
  if (repository) worktreeActions.openDialog(repository, source);
}

let listed: { path: string | null; worktrees: readonly WorktreeRecord[] } = { path: null, worktrees: [] };
const listedListeners = new Set<() => void>();

/** The sidebar's latest worktree listing, so the branch menu and the graph's badges know which branches have one. */
export function rememberWorktrees(path: string, worktrees: readonly WorktreeRecord[]): void {
  listed = { path, worktrees };
  for (const listener of listedListeners) listener();
}

const NO_WORKTREES: readonly WorktreeRecord[] = [];
const subscribeListed = (listener: () => void) => {
  listedListeners.add(listener);
  return () => void listedListeners.delete(listener);
};

/** The latest listing of `path`'s worktrees, empty until the sidebar has one. */
export function useListedWorktrees(path: string | null): readonly WorktreeRecord[] {
  const snapshot = () => listedWorktrees(path);
  return useSyncExternalStore(subscribeListed, snapshot, snapshot);
}

export const listedWorktrees = (path: string | null): readonly WorktreeRecord[] => (listed.path === path && path !== null ? listed.worktrees : NO_WORKTREES);

export const listedWorktreeBranches = (path: string | null): string[] => listedWorktrees(path).flatMap((worktree) => (worktree.branch ? [worktree.branch] : []));

/** The branch menu's entry: a local branch, or a branch of a remote that has no local one yet. */
export function createWorktreeForBranch(branch: string, remote: string | null): void {
  const repository = workspace.getState().activeRepository;
  if (!repository) return;
  const head = repository.head;
  const localBranches = listedLocalBranches(repository.path);
  worktreeActions.openDialog(
    repository,
    branchSource(branch, remote, {
      localBranches,
      checkedOutBranch: head.kind === "branch" ? head.name : null,
      worktrees: listed.path === repository.path ? listed.worktrees : [],
    }),
  );
}

/** The handlers of the worktree menus' window events and the removal's tie to the active tab. */
export function installWorktreeActions(target: Window = window): () => void {
  const onCreate = () => createWorktreeForHead();
  const onRemove = (event: Event) => {
    const detail = (event as CustomEvent<{ repositoryPath?: string; worktree?: WorktreeRecord }>).detail;
    if (detail?.repositoryPath && detail.worktree) void worktreeActions.askRemoval(detail.repositoryPath, detail.worktree);
  };
  target.addEventListener(CREATE_WORKTREE_EVENT, onCreate);
  target.addEventListener(REMOVE_WORKTREE_EVENT, onRemove);
  const unsubscribe = workspace.subscribe(() => worktreeActions.activeChanged(workspace.getState().activeRepository?.path ?? null));
  return () => {
    target.removeEventListener(CREATE_WORKTREE_EVENT, onCreate);
    target.removeEventListener(REMOVE_WORKTREE_EVENT, onRemove);
    unsubscribe();
  };
}
