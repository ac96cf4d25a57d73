// The worktree actions of the window: the create dialog's state and its command, the removal
// banner with the command it ends in (prune for a stale reference, remove otherwise), and the
// merge back of a worktree's branch into its source. The window's wiring is worktreeController.ts.
import type { CommandWrappers } from "../ipc/commandWrappers";
import type { ConfirmOptions } from "../actions/actionFrame";
import { mergeMessage } from "../actions/mergeTexts";
import type { OpenedRepositoryState, RepositorySnapshot, WorktreeRecord } from "../repository/types";
import type { CreationSource } from "./creationSources";
import type { MergeBackTarget } from "./mergeBack";
import { mergeBackDirtyRefusal, mergeBackQuestion, mergedBackMessage, NOTHING_TO_PREVIEW, type RemovalPreview } from "./worktreeTexts";

/** `planWorktreeRemoval` answers what a removal or a prune would take with it. */
export type WorktreeBackend = Pick<
  CommandWrappers,
  "createWorktree" | "createHostingPrWorktree" | "removeWorktree" | "pruneStaleWorktree" | "planWorktreeRemoval" | "planMerge" | "executeMerge"
>;

/** What the actions need of the workspace around them. */
export interface WorktreeWorkspace {
  activePath(): string | null;
  commandPending(): boolean;
  setCommandPending(pending: boolean): void;
  clearFeedback(): void;
  setError(text: string): void;
  setMessage(text: string): void;
  setRepositoryError(text: string | null): void;
  /** The new worktree as a tab and the active repository; the session is saved. */
  applyOpened(result: OpenedRepositoryState): void;
  /** A repository an action answered with becomes the shown one (its tab added or replaced). */
  switchTo(snapshot: RepositorySnapshot): void;
  invalidateAll(): void;
  closeTab(path: string): void;
  selectCommit(id: string): void;
  confirm(text: string, options?: ConfirmOptions): Promise<boolean>;
  /** "Delete branch too…": the branch deletion together with its worktree. */
  deleteBranchWithWorktree(branch: string): void;
}

export interface CreateDialogState {
  repository: RepositorySnapshot;
  source: CreationSource;
}

export interface PendingRemoval {
  repositoryPath: string;
  worktree: WorktreeRecord;
  preview: RemovalPreview;
  /** Why the removal could not be previewed; the banner still asks. */
  previewError: string | null;
}

export interface WorktreeState {
  dialog: CreateDialogState | null;
  pending: boolean;
  removal: PendingRemoval | null;
}

export interface CreateRequest {
  parent: string;
  directoryName: string;
  /** The starting point: the source's branch or commit, or a local branch chosen instead. */
  source: CreationSource;
  newBranch: string | null;
}

const errorText = (failure: unknown): string => (typeof failure === "string" ? failure : failure instanceof Error ? failure.message : String(failure));

export function createWorktreeActions(workspace: WorktreeWorkspace, backend: WorktreeBackend, describe: (failure: unknown) => string = errorText) {
  let state: WorktreeState = { dialog: null, pending: false, removal: null };
  const listeners = new Set<() => void>();
  const set = (patch: Partial<WorktreeState>) => {
    state = { ...state, ...patch };
    for (const listener of listeners) listener();
  };

  const actions = {
    getState: () => state,
    subscribe(listener: () => void): () => void {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },

    openDialog(repository: RepositorySnapshot, source: CreationSource): void {
      set({ dialog: { repository, source } });
    },
    closeDialog(): void {
      if (!state.pending) set({ dialog: null });
    },

    async create(request: CreateRequest): Promise<void> {
      const dialog = state.dialog;
      if (!dialog || state.pending) return;
      set({ pending: true });
      workspace.setRepositoryError(null);
      try {
        const place = {
          path: dialog.repository.path,
          parent: request.parent.trim(),
          directoryName: request.directoryName.trim(),
          newBranch: request.newBranch === null ? null : request.newBranch.trim(),
        };
        const pull = request.source.pullRequest;
        const opened = pull
          ? await backend.createHostingPrWorktree({ ...place, repository: pull.repository, number: pull.number, headSha: pull.headSha })
          : await backend.createWorktree({ ...place, branch: request.source.branch, remote: request.source.remote });
        workspace.applyOpened(opened);
        workspace.invalidateAll();
        set({ dialog: null });
      } catch (failure) {
        workspace.setRepositoryError(describe(failure));
      } finally {
        set({ pending: false });
      }
    },

    /** A remove button: the banner asks first, naming what git deletes without asking. */
    async askRemoval(repositoryPath: string, worktree: WorktreeRecord): Promise<void> {
      if (state.pending) return;
      let preview = NOTHING_TO_PREVIEW;
      let previewError: string | null = null;
      try {
        preview = await backend.planWorktreeRemoval({ path: repositoryPath, worktreePath: worktree.path });
      } catch (failure) {
        previewError = describe(failure);
      }
      if (workspace.activePath() !== repositoryPath) return;
      // The plan's listing is the fresher one: a folder deleted since makes it a stale reference.
      set({ removal: { repositoryPath, worktree: preview.worktree ?? worktree, preview, previewError } });
    },
    cancelRemoval(): void {
      set({ removal: null });
    },
    /** Another repository became active: a removal asked for elsewhere no longer counts. */
    activeChanged(path: string | null): void {
      if (state.removal && state.removal.repositoryPath !== path) set({ removal: null });
    },

    async confirmRemoval(): Promise<void> {
      const removal = state.removal;
      if (!removal || state.pending || workspace.activePath() !== removal.repositoryPath) return;
      set({ pending: true });
      workspace.setRepositoryError(null);
      const args = { path: removal.repositoryPath, worktreePath: removal.worktree.path };
      try {
        if (removal.worktree.stale) await backend.pruneStaleWorktree(args);
        else await backend.removeWorktree(args);
        workspace.closeTab(removal.worktree.path);
        workspace.invalidateAll();
        set({ removal: null });
      } catch (failure) {
        workspace.setRepositoryError(describe(failure));
      } finally {
        set({ pending: false });
      }
    },

    deleteBranchToo(): void {
      const removal = state.removal;
      if (!removal?.worktree.branch || state.pending) return;
      set({ removal: null });
      workspace.deleteBranchWithWorktree(removal.worktree.branch);
    },

    async mergeBack(target: MergeBackTarget): Promise<void> {
      if (workspace.commandPending()) return;
      const { worktreeBranch, source, sourceWorktree } = target;
      if (!(await workspace.confirm(mergeBackQuestion(worktreeBranch, source), { title: "Merge back", okLabel: `Merge into ${source}` }))) return;
      if (workspace.commandPending()) return;
      workspace.setCommandPending(true);
      workspace.clearFeedback();
      const path = sourceWorktree.path;
      try {
        const plan = await backend.planMerge({ path, target: worktreeBranch });
        if (plan.dirtyPaths.length > 0) throw new Error(mergeBackDirtyRefusal(source));
        const result = await backend.executeMerge({
          path,
          target: plan.targetName,
          sourceName: worktreeBranch,
          expectedHead: plan.head,
          expectedTarget: plan.target,
          mode: "default",
        });
        workspace.switchTo(result.repository);
        workspace.invalidateAll();
        workspace.selectCommit(result.commit);
        // A merge stopped by conflicts is not merged yet: the merge's own words say so.
        const state = result.repository.repositoryState;
        workspace.setMessage(state === "clean" ? mergedBackMessage(worktreeBranch, source) : mergeMessage(worktreeBranch, state));
      } catch (failure) {
        workspace.setError(describe(failure));
      } finally {
        workspace.setCommandPending(false);
      }
    },
  };
  return actions;
}

export type WorktreeActions = ReturnType<typeof createWorktreeActions>;
