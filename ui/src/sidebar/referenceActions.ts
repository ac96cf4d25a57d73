// The flows of the branch and tag editors and deletions: each runs in the common action frame,
// shows its change at once and takes it back when the backend refuses, and reopens the editor
// with what the user typed.
import type { CommandWrappers } from "../ipc/commandWrappers";
import { runRepositoryAction, type ActionDialogs, type ActionHost } from "../actions/actionFrame";
import { errorMessage } from "../ipc/errors";
import { inlineFailureText } from "../ipc/failurePresentation";
import type { RepositorySnapshot } from "../repository/types";
import type { ReferenceOverlay } from "./referenceOverlay";
import type { BranchCheckoutResult, BranchUpstreamQuery, TagShorthandResolution } from "./referenceRecords";
import type { BranchEditor, EditorPlacement, ReferenceUi, TagEditor } from "./referenceEditors";
import {
  alreadyExistsEnding,
  BRANCH_CHANGED,
  createBranchPrompt,
  createTagPrompt,
  CHECKED_OUT_REFUSAL,
  createdBranchMessage,
  createdTagMessage,
  deleteBranchDialog,
  deletedBranchMessage,
  deletedTagMessage,
  deleteTagQuestion,
  deleteWorktreeBannerText,
  notInHistoryMessage,
  planKey,
  renamedBranchMessage,
  renamedTagMessage,
  REPOSITORY_CHANGED,
  resetBranchMessage,
  resolvedTagOnEnterNote,
  upstreamMessage,
  upstreamPrompt,
} from "./referenceTexts";
import { isUnknownUpstream } from "./referenceEditors";
import { remoteDeletionFailedAfterLocal } from "../sync/remoteReferenceTexts";

/** The backend commands the flows call, with the arguments their rows name. */
export type ReferenceBackend = Pick<
  CommandWrappers,
  | "createBranch"
  | "resetExistingBranch"
  | "renameBranch"
  | "queryBranchUpstream"
  | "changeBranchUpstream"
  | "planBranchDeletion"
  | "deleteBranch"
  | "deleteBranchAndWorktree"
  | "resolveTagShorthand"
  | "createTag"
  | "renameTag"
  | "deleteTag"
  | "deleteRemoteBranch"
>;

/** What the flows need of the window beyond the action frame. */
export interface ReferencePlaces {
  /** Reveals and selects a commit, loading history as needed; false when it is not in the history. */
  jumpTo(commit: string): Promise<boolean>;
  /** Selects a commit the history list does not hold, so that its details show. */
  selectUnlisted(commit: string): void;
  /** The local branch names of the repository's latest reference listing. */
  localBranches(): readonly string[];
  /** After a worktree went with its branch: its tab closes and the repository moves to `next`. */
  leaveRemovedWorktree(removedPath: string, next: RepositorySnapshot): void;
}

export interface ReferenceActionDependencies {
  host: ActionHost;
  backend: ReferenceBackend;
  dialogs: ActionDialogs;
  ui: ReferenceUi;
  overlay: ReferenceOverlay;
  places: ReferencePlaces;
}

const run = (deps: ReferenceActionDependencies, flow: Parameters<typeof runRepositoryAction>[1]) =>
  runRepositoryAction(deps.host, flow);

/**
 * "Go to branch head": the reference's commit selected in the history, loading pages as needed.
 * A commit the history leaves out is selected all the same, so its details show, and the
 * message says why the list has no row for it.
 */
export async function goToReferenceHead(deps: ReferenceActionDependencies, reference: { name: string; kind: string }, commit: string): Promise<void> {
  if (await deps.places.jumpTo(commit)) return;
  deps.places.selectUnlisted(commit);
  deps.host.clearFeedback();
  deps.host.setMessage(notInHistoryMessage(reference, commit, deps.places.localBranches()));
}

// ---- Opening editors -----------------------------------------------------------------------

export async function openCreateBranch(deps: ReferenceActionDependencies, commit: string): Promise<void> {
  const editor: BranchEditor = { type: "branch", mode: "create", placement: "graph", commitId: commit, branch: "", value: "" };
  deps.ui.open(editor);
  if (await deps.places.jumpTo(commit)) return;
  // A lost commit has no row to draw the editor on: the name is asked for instead.
  if (deps.ui.getState().editor !== editor) return;
  deps.ui.close();
  const name = await deps.dialogs.prompt(createBranchPrompt(commit), "", { title: "Create branch", okLabel: "Create branch", fieldLabel: "Branch name" });
  if (name !== null) await submitBranchEditor(deps, editor, name);
}

export function openRenameBranch(deps: ReferenceActionDependencies, branch: string, target: string, placement: EditorPlacement): void {
  deps.ui.open({ type: "branch", mode: "rename", placement, commitId: target, branch, value: branch });
  if (placement === "graph") void deps.places.jumpTo(target);
}

export async function openCreateTag(deps: ReferenceActionDependencies, commit: string): Promise<void> {
  const editor: TagEditor = { type: "tag", mode: "create", placement: "graph", commitId: commit, tag: "", expectedTarget: null, value: "" };
  deps.ui.open(editor);
  if (await deps.places.jumpTo(commit)) return;
  if (deps.ui.getState().editor !== editor) return;
  deps.ui.close();
  const name = await deps.dialogs.prompt(createTagPrompt(commit), "", { title: "Create tag", okLabel: "Create tag", fieldLabel: "Tag name" });
  if (name !== null) await submitTagEditor(deps, editor, name);
}

export function openRenameTag(deps: ReferenceActionDependencies, tag: string, target: string, placement: EditorPlacement): void {
  deps.ui.open({ type: "tag", mode: "rename", placement, commitId: target, tag, expectedTarget: target, value: tag });
  if (placement === "graph") void deps.places.jumpTo(target);
}

/**
 * "Change upstream ref": asks the backend first. In the graph an editor opens with the
 * suggestion; in the sidebar a prompt asks, and its answer is submitted at once.
 */
export async function openUpstream(deps: ReferenceActionDependencies, branch: string, target: string, placement: EditorPlacement): Promise<void> {
  const repository = deps.host.repository();
  if (!repository || deps.host.pending()) return;
  deps.host.clearFeedback();
  let query: BranchUpstreamQuery;
  try {
    query = await deps.backend.queryBranchUpstream({ path: repository.path, branch, expectedTarget: target });
  } catch (failure) {
    deps.host.setError(inlineFailureText(failure));
    return;
  }
  const editor: BranchEditor = {
    type: "branch",
    mode: "upstream",
    placement,
    commitId: target,
    branch,
    value: query.suggestedUpstream ?? "",
    currentUpstream: query.upstream,
    remoteBranches: query.remoteBranches,
  };
  if (placement === "graph") {
    deps.ui.open(editor);
    void deps.places.jumpTo(target);
    return;
  }
  const suggested = query.suggestedUpstream;
  const answer = await deps.dialogs.prompt(
    upstreamPrompt(branch, suggested, suggested !== null && isUnknownUpstream(suggested, query.remoteBranches)),
    suggested ?? "",
    { title: "Change upstream", okLabel: "Set upstream", fieldLabel: "Upstream" },
  );
  if (answer !== null) await submitBranchEditor(deps, editor, answer);
}

// ---- Branch editor -------------------------------------------------------------------------

/** Enter in the branch editor: it closes first and reopens with the typed value on failure. */
export async function submitBranchEditor(deps: ReferenceActionDependencies, editor: BranchEditor, typed: string): Promise<void> {
  deps.ui.close();
  const value = typed.trim();
  const reopen = () => deps.ui.open({ ...editor, value: typed });
  switch (editor.mode) {
    case "create":
      if (value === "") return;
      return createBranch(deps, editor, value, reopen);
    case "rename":
      if (value === "" || value === editor.branch) return;
      return run(deps, async (path) => {
        const held = deps.overlay.hold(path, { kind: "rename", refKind: "branch", name: editor.branch, newName: value });
        try {
          const repository = await deps.backend.renameBranch({ path, branch: editor.branch, newBranch: value, expectedTarget: editor.commitId });
          held.settle();
          return { repository, select: null, message: renamedBranchMessage(editor.branch, value) };
        } catch (failure) {
          held.undo();
          reopen();
          throw failure;
        }
      });
    case "upstream": {
      if (value === (editor.currentUpstream ?? "")) return;
      const upstream = value === "" ? null : value;
      return run(deps, async (path) => {
        try {
          const repository = await deps.backend.changeBranchUpstream({ path, branch: editor.branch, upstream, expectedTarget: editor.commitId });
          return { repository, select: null, message: upstreamMessage(editor.branch, upstream) };
        } catch (failure) {
          reopen();
          throw failure;
        }
      });
    }
  }
}

function createBranch(deps: ReferenceActionDependencies, editor: BranchEditor, branch: string, reopen: () => void): Promise<void> {
  const commit = editor.commitId;
  return run(deps, async (path) => {
    const held = deps.overlay.hold(path, { kind: "add", refKind: "branch", name: branch, commit });
    let result: BranchCheckoutResult;
    try {
      result = await deps.backend.createBranch({ path, branch, startPoint: commit });
    } catch (failure) {
      held.undo();
      if (errorMessage(failure).endsWith(alreadyExistsEnding(branch))) {
        deps.ui.showBanner({ kind: "resetBranch", path, branch, startPoint: commit });
        return null;
      }
      reopen();
      throw failure;
    }
    held.settle();
    const head = result.repository.head;
    const checkedOut = head.kind === "branch" && head.name === branch;
    return { repository: result.repository, select: { kind: "commit", id: commit }, message: createdBranchMessage(branch, commit, checkedOut) };
  });
}

/** The banner's "Reset branch": moves the existing branch to where the user wanted the new one. */
export function resetExistingBranch(deps: ReferenceActionDependencies, branch: string, startPoint: string): Promise<void> {
  deps.ui.dismissBanner();
  return run(deps, async (path) => {
    const repository = await deps.backend.resetExistingBranch({ path, branch, startPoint });
    return { repository, select: { kind: "commit", id: startPoint }, message: resetBranchMessage(branch, startPoint) };
  });
}

// ---- Tag editor ----------------------------------------------------------------------------

export async function submitTagEditor(deps: ReferenceActionDependencies, editor: TagEditor, typed: string): Promise<void> {
  deps.ui.close();
  const value = typed.trim();
  const reopen = (shown = typed, note?: string) => deps.ui.open({ ...editor, value: shown, note });
  if (editor.mode === "rename") {
    if (value === "" || value === editor.tag) return;
    return run(deps, async (path) => {
      const held = deps.overlay.hold(path, { kind: "rename", refKind: "tag", name: editor.tag, newName: value });
      try {
        const repository = await deps.backend.renameTag({ path, tag: editor.tag, newTag: value, expectedTarget: editor.expectedTarget });
        held.settle();
        return { repository, select: null, message: renamedTagMessage(editor.tag, value) };
      } catch (failure) {
        held.undo();
        reopen();
        throw failure;
      }
    });
  }
  if (value === "") return;
  return run(deps, async (path) => {
    let resolution: TagShorthandResolution;
    try {
      resolution = await deps.backend.resolveTagShorthand({ path, input: value, target: editor.commitId });
    } catch (failure) {
      reopen();
      throw failure;
    }
    // A shorthand is shown resolved first; the next Enter creates that name.
    if (resolution.changed && resolution.resolved !== value) {
      reopen(resolution.resolved, resolvedTagOnEnterNote(value, resolution.resolved));
      return null;
    }
    const held = deps.overlay.hold(path, { kind: "add", refKind: "tag", name: value, commit: editor.commitId });
    try {
      const repository = await deps.backend.createTag({ path, tag: value, target: editor.commitId });
      held.settle();
      return { repository, select: null, message: createdTagMessage(value) };
    } catch (failure) {
      held.undo();
      reopen();
      throw failure;
    }
  });
}

export function deleteTag(deps: ReferenceActionDependencies, tag: string, target: string): Promise<void> {
  return run(deps, async (path) => {
    if (!(await deps.dialogs.confirm(deleteTagQuestion(tag, target), { title: "Delete tag", okLabel: `Delete ${tag}`, destructive: true }))) return null;
    const held = deps.overlay.hold(path, { kind: "remove", refKind: "tag", name: tag });
    try {
      const repository = await deps.backend.deleteTag({ path, tag });
      held.settle();
      return { repository, select: null, message: deletedTagMessage(tag) };
    } catch (failure) {
      held.undo();
      throw failure;
    }
  });
}

// ---- Deleting a local branch ---------------------------------------------------------------

/** The parts of a repository snapshot a deletion confirmation must still see unchanged. */
const repositoryKey = (repository: RepositorySnapshot | null) =>
  JSON.stringify(repository && [repository.path, repository.head, repository.branches, repository.tags, repository.repositoryState]);

/** Deletes the local branch (with its worktree when it has one), and its copies on `remotes`. */
export function deleteLocalBranch(deps: ReferenceActionDependencies, branch: string, remotes: readonly string[] = []): Promise<void> {
  const { backend, host } = deps;
  return run(deps, async (path) => {
    const plan = await backend.planBranchDeletion({ path, branch });
    if (plan.current && !plan.worktree) throw new Error(CHECKED_OUT_REFUSAL(branch));
    const seen = repositoryKey(host.repository());
    const dialog = deleteBranchDialog(plan, remotes);
    const confirmed = plan.worktree ? await deps.ui.askInBanner(path, deleteWorktreeBannerText(plan, remotes)) : await deps.dialogs.confirm(dialog.text, { ...dialog, subject: branch, destructive: true });
    if (!confirmed) return null;
    if (repositoryKey(host.repository()) !== seen) throw new Error(REPOSITORY_CHANGED);
    const again = await backend.planBranchDeletion({ path, branch });
    if (planKey(again) !== planKey(plan)) throw new Error(BRANCH_CHANGED);
    const force = !plan.mergedIntoHead;
    const deleteRemotes = async () => {
      for (const remote of remotes) await backend.deleteRemoteBranch({ path, branch, remote });
    };
    const held = deps.overlay.hold(path, { kind: "remove", refKind: "branch", name: branch });
    let repository: RepositorySnapshot;
    try {
      if (!plan.worktree) await deleteRemotes();
      repository = plan.worktree
        ? await backend.deleteBranchAndWorktree({ path, branch, expectedTarget: plan.target, expectedWorktree: plan.worktree.path, force })
        : await backend.deleteBranch({ path, branch, expectedTarget: plan.target, force });
    } catch (failure) {
      held.undo();
      throw failure;
    }
    held.settle();
    if (plan.worktree) {
      deps.places.leaveRemovedWorktree(plan.worktree.path, repository);
      // The local branch and its worktree are gone already: a remote failure says so.
      try {
        await deleteRemotes();
      } catch (failure) {
        throw new Error(remoteDeletionFailedAfterLocal(inlineFailureText(failure)));
      }
    }
    return { repository, select: null, message: deletedBranchMessage(branch, plan.worktree?.path ?? null, remotes.length) };
  });
}
